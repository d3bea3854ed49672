// The two ways the programs start other programs: by command line (a drive
// server, a disc's setup program) and through the shell (tools, documents,
// folders, web and mail addresses).
#pragma once

#include <string_view>

#include "platform/process/detached_spawn.h"
#include "platform/process/launch_codes.h"

namespace kel::process {

// Starts the program named by the command line's first token, looked up in
// this program's own folder (or through a drive letter, "D:\setup.exe"),
// ignoring case and a .EXE/.COM ending. The rest of the line becomes its
// arguments. Returns code::kStarted, or kFileNotFound, kPathNotFound,
// kAccessDenied (a folder, a path leading off its drive), kBadFormat (not a
// program this system can run), kOutOfMemory or kOutOfResources.
int startProgram(std::string_view commandLine, const SpawnExtras& extras = {});

// The shell's default action on `file`: a program starts detached with
// `parameters` in `workingFolder` (empty: the current folder, which is also
// where a relative `file` is looked for); a document, a folder or an address
// ("mailto:...", "https://...") goes to xdg-open. Returns code::kStarted, or
// kFileNotFound, kPathNotFound (also for a missing working folder),
// kAccessDenied, kBadFormat, kNoAssociation (no xdg-open), kOutOfMemory or
// kOutOfResources.
int shellOpen(std::string_view file, std::string_view parameters, std::string_view workingFolder);

// An address ("mailto:...", "https://...") handed to xdg-open, which may
// start and still find nothing that opens it. Returns code::kStarted with
// `ended` a descriptor that turns readable when xdg-open has ended (then
// ask openerSucceeded), or the codes of shellOpen (kNoAssociation without
// xdg-open, kFileNotFound for something that is not an address).
int openAddress(std::string_view address, int& ended);

// Whether the opener behind `ended` reported success; closes `ended`. An
// opener whose end says nothing counts as a success.
bool openerSucceeded(int ended);

}  // namespace kel::process
