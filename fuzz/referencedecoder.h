#pragma once

#include "world/protocolmessages.h"

// Decodes one line with QJsonDocument, as the world library once did.
DecodeResult referenceDecodeServerLine(const QByteArray &line, ServerMessage &message);
