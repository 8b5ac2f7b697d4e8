#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The About box: the program's title, version and terms, and the data
// folder in use, which may not be the program's own. Not modal; OK closes
// and destroys it.
class frmAbout final : public QWidget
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
