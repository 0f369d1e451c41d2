#pragma once
// The register setup: which serial port each register hangs on, and the register model.
#include "store/Context.h"

#include <QStringList>

namespace mercalo::shell {

// The entries of both port lists; the position is the port number.
QStringList portEntries();

// The model stored in the configuration row: true for RK40 (trailing blanks allowed).
bool storedModelIsRk40(Context &ctx);

enum class SetupResult { Stored, SamePort };

// The OK of the setup window. The model flag takes effect at once, before any check; two
// registers on one port are refused and nothing is stored. Throws DbError.
SetupResult storeSetup(Context &ctx, int portA, int portB, bool rk40);

inline const QString samePortMessage = QStringLiteral("No se puede conectar dos cajas,\nen la misma COM");

} // namespace mercalo::shell
