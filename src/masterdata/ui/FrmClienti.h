#pragma once
// The customer register window "frmclienti".
#include "masterdata/ui/FrmAnagrafe.h"

namespace mercalo::masterdata {

class FrmClienti : public FrmAnagrafe {
    Q_OBJECT
public:
    explicit FrmClienti(Context &ctx, QWidget *parent = nullptr)
        : FrmAnagrafe(ctx, AnagrafeKind::clienti(), parent) {}
};

} // namespace mercalo::masterdata
