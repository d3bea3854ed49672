/*
 * Drives an ASPI manager loaded as a shared library. aspiClientOpen loads it by path and resolves
 * its two entry points, and aspiClientClose unloads it. aspiClientCommand fills an execute-SCSI
 * request block, hands it to the manager, and waits on an eventfd until the block's status leaves
 * pending. Each command uses its own stack block and eventfd, so the client itself holds only the
 * library handle and two function pointers.
 */
#include "aspi_client.h"

#include <dlfcn.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

enum {
    SC_EXEC_SCSI_CMD = 0x02,
    SRB_DIR_IN = 0x08,
    SRB_EVENT_NOTIFY = 0x40,
    SS_PENDING = 0x00,
    /* Fourteen sense bytes reach byte 13, the last one the result reads. */
    SENSE_BYTES = 14,
    /* Beyond the manager's own bound for a command, so that the block is
       never given up while the manager may still write it. */
    WAIT_MS = 150000
};

typedef struct SrbHead {
    uint8_t SRB_Cmd;
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Length;
} SrbHead;

/* The request block the manager reads and fills in; SRB_PostProc carries the eventfd number the
   manager signals. */
typedef struct SrbExecScsiCmd {
    SrbHead head;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint8_t SRB_SenseLen;
    uint8_t SRB_CDBLen;
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    uint8_t SRB_Reserved[2];
    uint32_t SRB_BufLen;
    uint32_t SRB_Transferred;
    uint8_t* SRB_BufPointer;
    int64_t SRB_PostProc;
    uint8_t CDBByte[16];
    uint8_t SenseArea[32];
} SrbExecScsiCmd;

typedef uint32_t (*SupportInfoEntry)(void);
typedef uint32_t (*SendCommandEntry)(void*);

struct AspiClient {
    void* library;
    SupportInfoEntry supportInfo;
    SendCommandEntry send;
};

AspiClient* aspiClientOpen(const char* managerPath) {
    /* RTLD_NOW resolves the library's symbols at load time, so a manager with unresolved symbols
       fails here rather than during a command. */
    void* library = dlopen(managerPath, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        return NULL;
    }
    AspiClient* client = calloc(1, sizeof *client);
    if (!client) {
        dlclose(library);
        return NULL;
    }
    client->library = library;
    /* The object-to-function pointer conversion that dlsym requires. */
    *(void**)&client->supportInfo = dlsym(library, "GetASPI32SupportInfo");
    *(void**)&client->send = dlsym(library, "SendASPI32Command");
    /* Both entry points are required, and aspiClientClose both unloads the library and frees the
       client. */
    if (!client->supportInfo || !client->send) {
        aspiClientClose(client);
        return NULL;
    }
    return client;
}

void aspiClientClose(AspiClient* client) {
    if (client) {
        dlclose(client->library);
        free(client);
    }
}

uint32_t aspiClientSupportInfo(const AspiClient* client) {
    return client->supportInfo();
}

static uint8_t statusOf(const SrbExecScsiCmd* srb) {
    /* The acquire load pairs with the manager setting the status on another thread, so the fields
       written before it are visible once it changes. */
    return __atomic_load_n(&srb->head.SRB_Status, __ATOMIC_ACQUIRE);
}

AspiClientEnd aspiClientCommand(const AspiClient* client, uint8_t target, const uint8_t* cdb,
                                uint8_t cdbLength, uint8_t* buffer, uint32_t bufferLength) {
    AspiClientEnd end;
    memset(&end, 0, sizeof end);
    int event = eventfd(0, EFD_CLOEXEC);
    /* Status 0xFF reports a setup failure: no eventfd, or a CDB longer than the block's 16 bytes. */
    if (event < 0 || cdbLength > 16) {
        end.status = 0xFF;
        if (event >= 0) {
            close(event);
        }
        return end;
    }
    SrbExecScsiCmd srb;
    memset(&srb, 0, sizeof srb);
    srb.head.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.head.SRB_Flags = SRB_EVENT_NOTIFY | (buffer ? SRB_DIR_IN : 0);
    srb.head.SRB_Length = sizeof srb;
    srb.SRB_Target = target;
    srb.SRB_SenseLen = SENSE_BYTES;
    srb.SRB_CDBLen = cdbLength;
    srb.SRB_BufLen = buffer ? bufferLength : 0;
    srb.SRB_BufPointer = buffer;
    srb.SRB_PostProc = event;
    memcpy(srb.CDBByte, cdb, cdbLength);
    if (client->send(&srb) == SS_PENDING) {
        struct pollfd ready = {event, POLLIN, 0};
        /* Each wakeup drains the eventfd counter and rechecks the status. The loop also ends on a
           poll timeout, a poll error or a short read, and the status read afterwards may then
           still be pending. */
        while (statusOf(&srb) == SS_PENDING && poll(&ready, 1, WAIT_MS) == 1) {
            uint64_t count;
            if (read(event, &count, sizeof count) != (ssize_t)sizeof count) {
                break;
            }
        }
    }
    close(event);
    end.status = statusOf(&srb);
    end.haStat = srb.SRB_HaStat;
    end.targetStatus = srb.SRB_TargStat;
    end.transferred = srb.SRB_Transferred;
    /* Fixed-format sense: the key is the low four bits of byte 2, the ASC is byte 12 and the ASCQ
       is byte 13. */
    end.senseKey = srb.SenseArea[2] & 0x0F;
    end.asc = srb.SenseArea[12];
    end.ascq = srb.SenseArea[13];
    return end;
}

size_t aspiClientCommandBlockSize(void) {
    /* The block's size as this side lays it out, pointer width and padding included. */
    return sizeof(SrbExecScsiCmd);
}
