#include "frmabout.h"

#include "private/art.h"
#include "private/programversion.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAbout::frmAbout(const QString &dataFolder, QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About ") + ProgramVersion::Title);
    setWindowIcon(Art::productIcon());

    auto *picture = new QLabel(this);
    picture->setPixmap(Art::productLogo(devicePixelRatioF()));
    picture->setFixedSize(100, 100);

    lblTitle = new QLabel(ProgramVersion::Title, this);
    QFont titleFont = lblTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = new QLabel(ProgramVersion::versionLine(), this);
    lblDescription =
        new QLabel(QStringLiteral("This is a Phone Bot system designed to create up to 20 instances."), this);
    Label1 = new QLabel(QStringLiteral("Written by the TeVo PhoneBot developers, with thanks to everyone who "
                                       "stood near a bot and tested the line."),
                        this);
    Label2 = new QLabel(QStringLiteral("This program is free to use as it is, without any warranty. Respect "
                                       "the rules of the worlds your bots join."),
                        this);
    lblDataFolder = new QLabel(
        QStringLiteral("Data folder: ") + QDir::toNativeSeparators(QDir(dataFolder).absolutePath()), this);
    lblDataFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *label : {lblTitle, lblVersion, lblDescription, Label1, Label2, lblDataFolder})
        label->setTextFormat(Qt::PlainText);
    for (QLabel *label : {lblDescription, Label1, Label2, lblDataFolder}) {
        label->setWordWrap(true);
        // Wide enough for the description on one line at the usual fonts;
        // wrapping keeps it readable with larger ones.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(lblDescription->text()) + 8);
    }
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addSpacing(8);
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addSpacing(8);
    texts->addWidget(lblDataFolder);
    texts->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}
