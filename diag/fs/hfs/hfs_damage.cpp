/*
 * Keeps one flag per kind of catalog damage for the current scan, cleared by AllowHfsDamageReport,
 * so that ReportCatalogDamage shows each kind's message only the first time it is met;
 * LostParent's flag is taken through FirstReportOf by its own caller.
 */
#include "diag/fs/hfs/hfs_damage.h"

#include <bitset>

#include "diag/fs/readers.h"
#include "diag/services/debug_log.h"
#include "diag/services/messages.h"

namespace kel::diag {
namespace {

// One bit per CatalogDamage value; the cast in FirstReportOf needs every enum value to stay below
// this.
constexpr std::size_t kKinds = 7;

// The kinds reported in this scan; the scan thread alone reads volumes, so
// no other thread touches it meanwhile.
std::bitset<kKinds> reported;

}  // namespace

void AllowHfsDamageReport() {
    reported.reset();
}

namespace hfs {

bool FirstReportOf(CatalogDamage kind) {
    const auto bit = static_cast<std::size_t>(kind);
    if (reported.test(bit)) {
        return false;
    }
    reported.set(bit);
    return true;
}

void ReportCatalogDamage(CatalogDamage kind, const TrackInfo& track, std::uint32_t node,
                         std::size_t count) {
    // The debug log takes every occurrence, before the once-per-scan check, so each damaged node
    // still shows there.
    if (logSwitches().debugMode) {
        DebugLog("HFS: catalog damage %d at node %d", static_cast<int>(kind), node);
    }
    if (!FirstReportOf(kind)) {
        return;
    }
    switch (kind) {
        case CatalogDamage::LeafChainLoops:
            ShowMessage(271, track.track, node);
            break;
        case CatalogDamage::HeaderUnusable:
            ShowMessage(273, track.track);
            break;
        case CatalogDamage::RecordCount:
            ShowMessage(274, track.track, node);
            break;
        case CatalogDamage::NodeMissing:
            ShowMessage(275, track.track, node);
            break;
        case CatalogDamage::OffsetTable:
            ShowMessage(276, track.track, node);
            break;
        case CatalogDamage::RecordsLost:
            // A single lost record has its own message, without the count.
            if (count == 1) {
                ShowMessage(10021, track.track, node);
            } else {
                ShowMessage(277, track.track, static_cast<std::int64_t>(count), node);
            }
            break;
        case CatalogDamage::LostParent:
            break;
    }
}

}  // namespace hfs
}  // namespace kel::diag
