#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the program's title, version and terms, and the data
// folder in use, which may not be the program's own. A dialog of the main
// window, so the window manager keeps it with that window and it opens
// centred there; shown without being modal, and OK closes and destroys it.
class frmAbout final : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(const QString &dataFolder, QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblDataFolder = nullptr;
    QPushButton *cmdOK = nullptr;
};
