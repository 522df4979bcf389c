#pragma once

#include "action_editor/editor_frame.h"

class QLineEdit;
class QPushButton;

namespace omx::editor
{

// A file name with the open-file dialog, the host's advanced file options
// and, for report files, a button that starts the report designer.
class TFileNameFrame : public TEditorFrame
{
public:
    TFileNameFrame(FrameHost& host, const FrameSpec& spec, QWidget* parent);

    void open(const std::vector<std::string>& texts) override;
    std::vector<std::string> texts() override;

    void Browse();
    void FileOptions();
    // Starts the designer with the report file (see file_name_frame.cpp).
    void Launch();
    // The report path the designer is started with.
    std::string LaunchPath() const;

    QLineEdit* FileEdit = nullptr;
    QWidget* BrowseButton = nullptr;
    QWidget* FileOpBtn = nullptr;
    QWidget* VarBtn = nullptr;
    QPushButton* LaunchBtn = nullptr;
    std::string DialogTitle;
    std::string StartFolder;
    std::string Filter;
    bool WritesFile = false;
    bool ReadsFile = false;

protected:
    void arrange() override;
};

// The designer program's file name, beside the plug-in.
inline constexpr const char* kDesignerProgram = "layvane";

} // namespace omx::editor
