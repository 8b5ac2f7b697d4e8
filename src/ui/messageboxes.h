#pragma once

#include "fleet/operatornotifier.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QQueue>

class QWidget;

// The window's operator messages: boxes with an OK button only, one on
// screen at a time in the order the core raised them. Each is opened with
// open(), never exec(), so the timers and the bots keep running meanwhile.
class MessageBoxes final : public QObject, public OperatorNotifier
{
    Q_OBJECT

public:
    explicit MessageBoxes(QObject *parent = nullptr);

    // The window the boxes stand over; until set they stand alone.
    void setWindow(QWidget *window) { m_window = window; }

    void showMessage(const QString &text) override;

    // The box on screen, or nullptr.
    QMessageBox *current() const { return m_current; }
    int waiting() const { return int(m_waiting.size()); }

signals:
    void opened(QMessageBox *box);

private:
    void showNext();
    void keepOverWindow(QMessageBox *box);

    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_current;
    QQueue<QString> m_waiting;
};
