#pragma once
// The supplier register window "frmfornitori".
#include "masterdata/ui/FrmAnagrafe.h"

namespace mercalo::masterdata {

class FrmFornitori : public FrmAnagrafe {
    Q_OBJECT
public:
    explicit FrmFornitori(Context &ctx, QWidget *parent = nullptr)
        : FrmAnagrafe(ctx, AnagrafeKind::fornitori(), parent) {}
};

} // namespace mercalo::masterdata
