#pragma once

#include <QDialog>

#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class QRadioButton;

namespace tapegrove {

class CDReader;
class FolderPicker;
class TapegroveModel;

// The sheet "Ler CD do VS": setup (disc, name, folder, attempts), the running copy
// and its result. It keeps no state of its own; every widget is made once and
// follows the reader and the model. It is shown while the model's showReadCD is set.
class ReadCDSheet : public QDialog {
    Q_OBJECT

public:
    ReadCDSheet(TapegroveModel& model, CDReader& reader, QWidget* parent = nullptr);

    // Escape closes the sheet only from the setup; a running copy is never left
    // without its sheet.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSetup();
    QWidget* buildReading();
    QWidget* buildDone();
    void rebuildDiscChoices();
    void refresh();
    void fitToContent();
    void chooseFolder();
    void startCopy();
    void readAnother();
    void closeDone();

    TapegroveModel& m_model;
    CDReader& m_reader;

    // Setup, reading and done; only the current one is shown.
    std::array<QWidget*, 3> m_pages{};
    int m_page = -1;
    // Setup.
    QLabel* m_setupNoticeIcon = nullptr;
    QLabel* m_setupNotice = nullptr;
    QWidget* m_setupNoticeRow = nullptr;
    QVBoxLayout* m_discList = nullptr;
    QButtonGroup* m_discButtons = nullptr;
    std::vector<QRadioButton*> m_discChoices;
    QLabel* m_noDisc = nullptr;
    QPushButton* m_rescan = nullptr;
    QPushButton* m_eject = nullptr;
    QLabel* m_ejectMessage = nullptr;
    QLineEdit* m_name = nullptr;
    FolderPicker* m_folder = nullptr;
    QSpinBox* m_retries = nullptr;
    QPushButton* m_closeSetup = nullptr;
    QPushButton* m_start = nullptr;
    // Reading.
    QProgressBar* m_progress = nullptr;
    QLabel* m_megabytes = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_readingNoticeIcon = nullptr;
    QLabel* m_readingNotice = nullptr;
    QPushButton* m_cancel = nullptr;
    // Done.
    QLabel* m_doneNoticeIcon = nullptr;
    QLabel* m_doneNotice = nullptr;
    QLabel* m_imagePath = nullptr;
    QLabel* m_opened = nullptr;
    QPushButton* m_ejectDone = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_readAnother = nullptr;
    QPushButton* m_closeDone = nullptr;
};

} // namespace tapegrove
