/*
 * Builds the table the main window uses to create its child windows by name. Four shell windows
 * are always registered. Each window of another subsystem is registered only when its build flag
 * is defined and its header is found; a HAVE_ macro then records that it is present. The template
 * make turns a window class into a factory that constructs it from the shared Context and a parent
 * widget. The table is built once, on the first call, and every later call returns the same map by
 * reference.
 */
#include "shell/ui/ChildWindows.h"

#include "shell/ui/FrDate.h"
#include "shell/ui/FrHelp.h"
#include "shell/ui/FrPalette.h"
#include "shell/ui/FrmTesto.h"

// The windows of the other subsystems, each when its library is part of this build
// (MERCALO_HAVE_<LIBRARY>, set by CMake) and its header is there.
#if defined(MERCALO_HAVE_MASTERDATA_UI)
#if __has_include("masterdata/ui/FrmArticoli.h")
#include "masterdata/ui/FrmArticoli.h"
// The HAVE_ macros exist only in this file and are read only by childWindowFactories below. A
// window whose macro is undefined gets no key in the map.
#define HAVE_FRMARTICOLI 1
#endif
#if __has_include("masterdata/ui/FrmAliquote.h")
#include "masterdata/ui/FrmAliquote.h"
#define HAVE_FRMALIQUOTE 1
#endif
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
#if __has_include("masterdata/ui/FrmRicerche.h")
#include "masterdata/ui/FrmRicerche.h"
#define HAVE_FRMRICERCHE 1
#endif
#endif

#if defined(MERCALO_HAVE_STOCK_UI) && __has_include("stock/ui/FrmMagazzino1.h")
#include "stock/ui/FrmMagazzino1.h"
#define HAVE_FRMMAGAZZINO1 1
#endif

#if defined(MERCALO_HAVE_DOCUMENTS_UI)
#if __has_include("documents/ui/FatMan.h")
#include "documents/ui/FatMan.h"
#define HAVE_FATMAN 1
#endif
#if __has_include("documents/ui/FrStampaFat.h")
#include "documents/ui/FrStampaFat.h"
#define HAVE_FRSTAMPAFAT 1
#endif
#endif

#if defined(MERCALO_HAVE_REPORTS_UI) && __has_include("reports/ui/frmstampe.h")
#include "reports/ui/frmstampe.h"
#define HAVE_FRMSTAMPE 1
#endif

#if defined(MERCALO_HAVE_GRAPHS_UI) && __has_include("reports/graphs/ui/FrGrafo1.h") \
    && __has_include("reports/graphs/ui/FrGrafo2.h") && __has_include("reports/graphs/ui/FrGrafo3.h")
#include "reports/graphs/ui/FrGrafo1.h"
#include "reports/graphs/ui/FrGrafo2.h"
#include "reports/graphs/ui/FrGrafo3.h"
#define HAVE_FRGRAFO 1
#endif

#if defined(MERCALO_HAVE_SETTINGS_UI)
#if __has_include("settings/ui/FrmEuro.h")
#include "settings/ui/FrmEuro.h"
#define HAVE_FRMEURO 1
#endif
#if __has_include("settings/ui/FrmRagione.h")
#include "settings/ui/FrmRagione.h"
#define HAVE_FRMRAGIONE 1
#endif
#if __has_include("settings/ui/FrmSotto.h")
#include "settings/ui/FrmSotto.h"
#define HAVE_FRMSOTTO 1
#endif
#endif

#if defined(MERCALO_HAVE_LABELS_UI) && __has_include("labels/ui/fr_barcode.h")
#include "labels/ui/fr_barcode.h"
#define HAVE_FRBARCODE 1
#endif

namespace mercalo::shell {

namespace {

// W must have a constructor taking (Context &, QWidget *). The lambda captures nothing, so each
// call builds a new window. Under Qt's parent rules, a non-null parent deletes the window; with a
// null parent the caller owns it.
template <typename W>
ChildFactory make()
{
    return [](Context &ctx, QWidget *parent) -> QWidget * { return new W(ctx, parent); };
}

} // namespace

const QMap<QString, ChildFactory> &childWindowFactories()
{
    // A function-local static set by an immediately invoked lambda. C++ runs this initialisation
    // exactly once, even under concurrent calls, so the inserts below happen only once.
    static const QMap<QString, ChildFactory> factories = [] {
        QMap<QString, ChildFactory> f;
        // Keys are lowercase and compared case-sensitively. Callers must use these exact strings;
        // FrPalette's entries, such as "frmarticoli", name windows the same way.
        f.insert(QStringLiteral("frdate"), make<FrDate>());
        f.insert(QStringLiteral("frhelp"), make<FrHelp>());
        f.insert(QStringLiteral("frpalette"), make<FrPalette>());
        f.insert(QStringLiteral("frmtesto"), make<FrmTesto>());
#ifdef HAVE_FRMARTICOLI
        f.insert(QStringLiteral("frmarticoli"), make<masterdata::FrmArticoli>());
#endif
#ifdef HAVE_FRMALIQUOTE
        f.insert(QStringLiteral("frmaliquote"), make<masterdata::FrmAliquote>());
#endif
#ifdef HAVE_FRMCLIENTI
        f.insert(QStringLiteral("frmclienti"), make<masterdata::FrmClienti>());
#endif
#ifdef HAVE_FRMFORNITORI
        f.insert(QStringLiteral("frmfornitori"), make<masterdata::FrmFornitori>());
#endif
#ifdef HAVE_FRMFORART
        // Some keys are spelled differently from their classes, such as "frm_for_art" for
        // FrmForArt and "fat_man" for FatMan. Lookups must use the key.
        f.insert(QStringLiteral("frm_for_art"), make<masterdata::FrmForArt>());
#endif
#ifdef HAVE_FRMRICERCHE
        f.insert(QStringLiteral("frmricerche"), make<masterdata::FrmRicerche>());
#endif
#ifdef HAVE_FRMMAGAZZINO1
        f.insert(QStringLiteral("frmmagazzino1"), make<stock::FrmMagazzino1>());
#endif
#ifdef HAVE_FATMAN
        f.insert(QStringLiteral("fat_man"), make<documents::FatMan>());
#endif
#ifdef HAVE_FRSTAMPAFAT
        f.insert(QStringLiteral("fr_stampa_fat"), make<documents::FrStampaFat>());
#endif
#ifdef HAVE_FRMSTAMPE
        f.insert(QStringLiteral("frmstampe"), make<reports::frmstampe>());
#endif
#ifdef HAVE_FRGRAFO
        // One guard covers all three graph headers, so the three keys are registered together or
        // not at all.
        f.insert(QStringLiteral("frgrafo1"), make<graphs::FrGrafo1>());
        f.insert(QStringLiteral("frgrafo2"), make<graphs::FrGrafo2>());
        f.insert(QStringLiteral("frgrafo3"), make<graphs::FrGrafo3>());
#endif
#ifdef HAVE_FRMEURO
        f.insert(QStringLiteral("frm_euro"), make<settings::FrmEuro>());
#endif
#ifdef HAVE_FRMRAGIONE
        f.insert(QStringLiteral("frmragione"), make<settings::FrmRagione>());
#endif
#ifdef HAVE_FRMSOTTO
        f.insert(QStringLiteral("frmsotto"), make<settings::FrmSotto>());
#endif
#ifdef HAVE_FRBARCODE
        f.insert(QStringLiteral("fr_barcode"), make<labels::fr_barcode>());
#endif
        // QMap keeps its keys sorted, so iterating the table gives alphabetical order, not
        // insertion order.
        return f;
    }();
    return factories;
}

} // namespace mercalo::shell
