// The damage that one track's directory walk met, told to the user once the
// tree is read: whatever a damaged directory hides is named or counted.
#include "diag/fs/iso/iso_scan.h"
#include "diag/services/messages.h"

namespace kel::diag {

void ReportDirectoryDamage(const IsoScan& scan) {
    const DirectoryDamage& damage = scan.state.damage;
    const int track = scan.track.track;
    if (damage.damagedRecords == 1) {
        ShowMessage(10025, track, damage.firstDamagedBlock);
    } else if (damage.damagedRecords != 0) {
        ShowMessage(281, damage.damagedRecords, track, damage.firstDamagedBlock);
    }
    if (damage.blocksCutOff == 1) {
        ShowMessage(10026, track, damage.firstFolderCutOff);
    } else if (damage.blocksCutOff != 0) {
        ShowMessage(282, damage.blocksCutOff, track, damage.firstFolderCutOff);
    }
    if (damage.foldersOverclaiming == 1) {
        ShowMessage(10027, track, damage.firstFolderOverclaiming, damage.firstClaim);
    } else if (damage.foldersOverclaiming != 0) {
        ShowMessage(283, damage.foldersOverclaiming, track, damage.firstFolderOverclaiming,
                    damage.firstClaim);
    }
    if (damage.foldersReadBefore == 1) {
        ShowMessage(10028, track, damage.firstFolderReadBefore, damage.firstBlockReadBefore);
    } else if (damage.foldersReadBefore != 0) {
        ShowMessage(284, damage.foldersReadBefore, track, damage.firstFolderReadBefore,
                    damage.firstBlockReadBefore);
    }
}

}  // namespace kel::diag
