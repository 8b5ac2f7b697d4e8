#include "frmmutelist.h"

#include "private/art.h"
#include "private/programversion.h"

#include "fleet/fleetactions.h"
#include "fleet/operatornotifier.h"
#include "storage/mutelist.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmMuteList::frmMuteList(FleetActions &actions, OperatorNotifier &notifier, QWidget *parent)
    : QDialog(parent), m_actions(actions), m_notifier(notifier)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmMuteList"));
    setWindowTitle(QStringLiteral("Mute List"));
    setWindowIcon(Art::productIcon());

    lstMuteList = new QListWidget(this);
    lstMuteList->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdAdd = new QPushButton(QStringLiteral("Add"), this);
    cmdRemove = new QPushButton(QStringLiteral("Remove"), this);
    cmdExit = new QPushButton(QStringLiteral("Main Menu"), this);
    connect(cmdAdd, &QPushButton::clicked, this, &frmMuteList::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmMuteList::cmdRemove_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdRemove);
    buttons->addWidget(cmdExit);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(lstMuteList, 1);
    layout->addLayout(buttons);
    resize(320, 300);

    RefreshMuteList();
}

void frmMuteList::RefreshMuteList()
{
    lstMuteList->clear();
    for (int k = 1; k <= MuteList::Capacity; ++k)
        lstMuteList->addItem(m_actions.mutes().entry(k));
}

void frmMuteList::cmdAdd_Click()
{
    // One input box at a time: a second click on Add brings the open one to the front.
    if (m_input) {
        m_input->raise();
        m_input->activateWindow();
        return;
    }
    m_input = new QInputDialog(this);
    m_input->setAttribute(Qt::WA_DeleteOnClose);
    m_input->setWindowTitle(ProgramVersion::Title);
    m_input->setLabelText(QStringLiteral("Name of user to add to Mute List"));
    m_input->setTextValue(QString());
    connect(m_input, &QInputDialog::finished, this, [this](int result) {
        // A cancelled box answers with the empty text, as typed-and-cleared.
        const QString answer = result == QDialog::Accepted ? m_input->textValue() : QString();
        // The box deletes itself after closing and m_input is a plain pointer, so it is cleared
        // here, after the text has been read from the box.
        m_input = nullptr;
        addAnswer(answer);
    });
    m_input->open();
}

void frmMuteList::addAnswer(const QString &name)
{
    if (!m_actions.mutes().add(name)) {
        m_notifier.showMessage(QStringLiteral("Error: You can only have a max of 100 names"));
        return;
    }
    m_actions.saveMuteList();
    RefreshMuteList();
}

void frmMuteList::cmdRemove_Click()
{
    const int row = lstMuteList->currentRow();
    if (row < 0 || lstMuteList->selectedItems().isEmpty())
        return;
    m_actions.mutes().removeAt(row + 1);
    m_actions.saveMuteList();
    RefreshMuteList();
}
