#pragma once

// The operator's choice of what a lost connection does.
enum class DisconnectOption { NotifyWithMessage, AttemptReconnect };

// The chat-log choices of the panel: "Log"/"Don't Log" and the two boxes.
struct LoggingOptions
{
    bool optLog = false;
    bool optNotLog = false;
    bool chkLogMainEnabled = false;
    bool chkLogMainChecked = false;
    bool chkLogIndEnabled = false;
    bool chkLogIndChecked = false;
};
