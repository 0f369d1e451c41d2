#include "shell/ui/ChildWindows.h"

#include "shell/ui/FrDate.h"
#include "shell/ui/FrHelp.h"
#include "shell/ui/FrPalette.h"

// The windows of the other subsystems, each when its library is part of this build.
#if defined(MERCALO_HAVE_MASTERDATA_UI)
#if __has_include("masterdata/ui/FrmClienti.h")
#include "masterdata/ui/FrmClienti.h"
#define HAVE_FRMCLIENTI 1
#endif
#if __has_include("masterdata/ui/FrmFornitori.h")
#include "masterdata/ui/FrmFornitori.h"
#define HAVE_FRMFORNITORI 1
#endif
#if __has_include("masterdata/ui/FrmForArt.h")
#include "masterdata/ui/FrmForArt.h"
#define HAVE_FRMFORART 1
#endif
#endif

#if defined(MERCALO_HAVE_REPORTS_UI) && __has_include("reports/ui/frmstampe.h")
#include "reports/ui/frmstampe.h"
#define HAVE_FRMSTAMPE 1
#endif

#if defined(MERCALO_HAVE_STOCK_UI) && __has_include("stock/ui/FrmMagazzino1.h")
#include "stock/ui/FrmMagazzino1.h"
#define HAVE_FRMMAGAZZINO1 1
#endif

#if defined(MERCALO_HAVE_LABELS_UI) && __has_include("labels/ui/fr_barcode.h")
#include "labels/ui/fr_barcode.h"
#define HAVE_FRBARCODE 1
#endif

namespace mercalo::shell {

namespace {

template <typename W>
ChildFactory make()
{
    return [](Context &ctx, QWidget *parent) -> QWidget * { return new W(ctx, parent); };
}

} // namespace

const QMap<QString, ChildFactory> &childWindowFactories()
{
    static const QMap<QString, ChildFactory> factories = [] {
        QMap<QString, ChildFactory> f;
        f.insert(QStringLiteral("frdate"), make<FrDate>());
        f.insert(QStringLiteral("frhelp"), make<FrHelp>());
        f.insert(QStringLiteral("frpalette"), make<FrPalette>());
#ifdef HAVE_FRMCLIENTI
        f.insert(QStringLiteral("frmclienti"), make<masterdata::FrmClienti>());
#endif
#ifdef HAVE_FRMFORNITORI
        f.insert(QStringLiteral("frmfornitori"), make<masterdata::FrmFornitori>());
#endif
#ifdef HAVE_FRMFORART
        f.insert(QStringLiteral("frm_for_art"), make<masterdata::FrmForArt>());
#endif
#ifdef HAVE_FRMSTAMPE
        f.insert(QStringLiteral("frmstampe"), make<reports::frmstampe>());
#endif
#ifdef HAVE_FRMMAGAZZINO1
        f.insert(QStringLiteral("frmmagazzino1"), make<stock::FrmMagazzino1>());
#endif
#ifdef HAVE_FRBARCODE
        f.insert(QStringLiteral("fr_barcode"), make<labels::fr_barcode>());
#endif
        return f;
    }();
    return factories;
}

} // namespace mercalo::shell
