#pragma once

#include "model/tapegrove_model.h"

#include <QDialog>

#include <map>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tapegrove {

class CombineList;
class FolderPicker;

// The sheet "Exportar": format, what to export, the run's options and the
// destination folder, or several songs combined into one project. It keeps
// no state of its own: every control writes one field of the model or calls
// one of its operations, and every widget is made once and follows the
// model. It is shown while the model's showExport is set.
class ExportSheet : public QDialog {
    Q_OBJECT

public:
    explicit ExportSheet(TapegroveModel& model, QWidget* parent = nullptr);

    // Whether "Exportar" can start a run now.
    bool canExport() const;
    // Escape and "Cancelar": the sheet goes, the choices stay.
    void reject() override;

    QLabel* titleLabel() const { return m_title; }
    QAbstractButton* formatButton(TapegroveModel::ExportFormat format) const;
    QLabel* description() const { return m_description; }
    QRadioButton* scopeButton(TapegroveModel::ExportScope scope) const;
    QCheckBox* combineToggle() const { return m_combine; }
    CombineList* combineList() const { return m_combineList; }
    QCheckBox* joinStereoToggle() const { return m_joinStereo; }
    QCheckBox* tempoMIDIToggle() const { return m_tempoMIDI; }
    QCheckBox* aafEmbedToggle() const { return m_aafEmbed; }
    QCheckBox* leadingSilenceToggle() const { return m_leadingSilence; }
    QGroupBox* folderBox() const { return m_folderBox; }
    FolderPicker* folderPicker() const { return m_folder; }
    QPushButton* templateButton() const { return m_template; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* exportButton() const { return m_export; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildScopeBox();
    QWidget* buildOptionsBox();
    QWidget* buildFolderBox();
    QLayout* buildButtonRow();
    void refresh();
    void refreshFolder();
    void fitToRoom();
    void formatChanged();
    void exportNow();

    TapegroveModel& m_model;
    QLabel* m_title = nullptr;
    QButtonGroup* m_formats = nullptr;
    QLabel* m_description = nullptr;
    QButtonGroup* m_scopes = nullptr;
    std::map<TapegroveModel::ExportScope, QRadioButton*> m_scopeButtons;
    QCheckBox* m_combine = nullptr;
    CombineList* m_combineList = nullptr;
    QCheckBox* m_joinStereo = nullptr;
    QCheckBox* m_tempoMIDI = nullptr;
    QCheckBox* m_aafEmbed = nullptr;
    QCheckBox* m_leadingSilence = nullptr;
    QGroupBox* m_folderBox = nullptr;
    FolderPicker* m_folder = nullptr;
    QPushButton* m_template = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_export = nullptr;
};

} // namespace tapegrove
