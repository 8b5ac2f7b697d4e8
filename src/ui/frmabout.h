#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The About box: the program's title, version and terms. Not modal; OK
// closes and destroys it.
class frmAbout final : public QWidget
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *cmdOK = nullptr;
};
