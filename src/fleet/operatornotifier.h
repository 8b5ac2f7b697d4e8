#pragma once

#include <QString>

// Shows the operator a message with only an OK button. A front end keeps
// the messages in their order and never runs another handler from inside
// showMessage (a window queues them and opens one box at a time).
class OperatorNotifier
{
public:
    virtual ~OperatorNotifier() = default;
    virtual void showMessage(const QString &text) = 0;
    // A plain remark that is no failure, such as the first run finding no
    // settings file yet; a front end may show it less loudly than a message.
    virtual void showNote(const QString &text) { showMessage(text); }
};

// Tells the operator something about one slot's bot, in the words every
// such message starts with.
inline void notifySlot(OperatorNotifier &notifier, int slot, const QString &text)
{
    notifier.showMessage(QStringLiteral("Slot number %1: %2").arg(slot).arg(text));
}
