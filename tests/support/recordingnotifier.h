#pragma once

#include "fleet/operatornotifier.h"

#include <QStringList>

// Keeps every operator message in order, for comparison.
class RecordingNotifier final : public OperatorNotifier
{
public:
    void showMessage(const QString &text) override { messages << text; }
    QStringList messages;
};
