#pragma once

#include "fleet/operatornotifier.h"

// The headless program's message box: one line on standard error each.
class StderrNotifier final : public OperatorNotifier
{
public:
    void showMessage(const QString &text) override;
    void showNote(const QString &text) override;
};
