#include "ui/qt_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace tapegrove {
namespace {

// The texts a dialog shows in its labels and buttons.
QStringList shownTexts(const QWidget& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts.append(button->text());
    return texts;
}

TEST(QtTranslations, QtsOwnDialogsSpeakPortuguese)
{
    std::unique_ptr<QTranslator> translator(installQtTranslations(nullptr));
    ASSERT_NE(translator, nullptr) << "qtbase_pt_BR.qm is missing (qt6-translations-l10n)";

    QFileDialog panel;
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::Directory);
    const QStringList texts = shownTexts(panel);
    for (const char* english : {"Look in:", "Directory:", "Files of type:", "&Choose", "Cancel", "File &name:"})
        EXPECT_FALSE(texts.contains(QLatin1String(english))) << english;
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join(" | ").toStdString();

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));

    // Taken out again, Qt speaks English: the change came from the translation.
    QCoreApplication::removeTranslator(translator.get());
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

} // namespace
} // namespace tapegrove
