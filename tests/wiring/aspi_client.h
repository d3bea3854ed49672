/* A program written in C to the manager's published interface: it loads the
   manager by its file name, resolves the two entry points by name, builds
   its request blocks itself and waits for each on its own completion event. */
#ifndef KEL_TESTS_WIRING_ASPI_CLIENT_H
#define KEL_TESTS_WIRING_ASPI_CLIENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AspiClient AspiClient;

/* How one command ended, as the client read it from its block. */
typedef struct AspiClientEnd {
    uint8_t status;
    uint8_t haStat;
    uint8_t targetStatus;
    uint32_t transferred;
    uint8_t senseKey;
    uint8_t asc;
    uint8_t ascq;
} AspiClientEnd;

/* NULL when the manager cannot be loaded or lacks an entry point. */
AspiClient* aspiClientOpen(const char* managerPath);
void aspiClientClose(AspiClient* client);
uint32_t aspiClientSupportInfo(const AspiClient* client);
/* One command to a target of adapter 0: data in when the buffer is given. */
AspiClientEnd aspiClientCommand(const AspiClient* client, uint8_t target, const uint8_t* cdb,
                                uint8_t cdbLength, uint8_t* buffer, uint32_t bufferLength);
/* The size of the client's execute block, which the manager checks. */
size_t aspiClientCommandBlockSize(void);

#ifdef __cplusplus
}
#endif

#endif
