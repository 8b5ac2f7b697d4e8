#pragma once

#include "fleet/operatornotifier.h"

#include <QStringList>

// Keeps every operator message in order, for comparison; plain notes
// (such as a first run's missing settings file) apart from them.
class RecordingNotifier final : public OperatorNotifier
{
public:
    void showMessage(const QString &text) override { messages << text; }
    void showNote(const QString &text) override { notes << text; }
    QStringList messages;
    QStringList notes;
};
