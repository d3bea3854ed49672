// The damage that one track's directory walk met, told to the user once the
// tree is read: whatever a damaged directory hides is named or counted.
#include "diag/fs/iso/iso_scan.h"
#include "diag/services/messages.h"

namespace kel::diag {

void ReportDirectoryDamage(const IsoScan& scan) {
    const DirectoryDamage& damage = scan.state.damage;
    const int track = scan.track.track;
    ShowCountMessage(damage.damagedRecords, 10025, 281, track, damage.firstDamagedBlock);
    ShowCountMessage(damage.blocksCutOff, 10026, 282, track, damage.firstFolderCutOff);
    ShowCountMessage(damage.foldersOverclaiming, 10027, 283, track, damage.firstFolderOverclaiming,
                     damage.firstClaim);
    ShowCountMessage(damage.foldersReadBefore, 10028, 284, track, damage.firstFolderReadBefore,
                     damage.firstBlockReadBefore);
}

}  // namespace kel::diag
