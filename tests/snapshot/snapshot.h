// snapshot: the whole machine as the tests see it, before and after a run.
//
// A snapshot holds every file and folder of the prefix's drives C: and T:
// (path, size, attributes, and a digest of the content of small files) and
// every key and value of HKEY_LOCAL_MACHINE\Software and
// HKEY_CLASSES_ROOT\CLSID. Links (reparse points) are recorded, never
// followed. Drive Z: (Wine's view of the whole Unix tree) is never looked at.
//
// In a 64-bit prefix (the tests are 32-bit programs, run under WOW64) it holds
// both system folders and both registry views, named as a 32-bit program
// names them, so one row reads the same in both kinds of prefix:
//   C:\windows\system32    the 32-bit system folder (syswow64 on disk; there
//                           is no entry "C:\windows\syswow64"), and in it the
//                           native folders WOW64 does not redirect (spool,
//                           catroot, catroot2, logfiles, drivers\etc)
//   C:\windows\Sysnative   the native system folder (system32 on disk)
//   HKLM\Software, HKCR\CLSID       the 32-bit view (Wow6432Node underneath)
//   HKLM64\Software, HKCR64\CLSID   the 64-bit view, without its Wow6432Node
//                                   (which is the 32-bit view again)
//
// The difference of two snapshots, given what a case expects to go, names
// every entry that went, appeared or changed unexpectedly, and every
// expected removal that did not happen.
#ifndef ZLV_SNAPSHOT_H
#define ZLV_SNAPSHOT_H

#include <map>
#include <string>
#include <vector>

namespace zlvsnap {

// Entry names, in the system's ANSI code page:
//   files and folders  "C:\zlvtests\a\b.txt"
//   registry keys      "HKLM\Software\Korvath"      "HKCR\CLSID\{...}"
//                      "HKLM64\Software\Korvath"    "HKCR64\CLSID\{...}"
//   registry values    "HKLM\Software\Korvath @ name" (the default value: "@ ")
// Each maps to what is recorded of it, e.g. "file a=0x20 n=12 d=...".
struct Snapshot {
    std::map<std::string, std::string> entries;
};

// Files up to this size have their content digested.
const unsigned kDigestLimit = 64 * 1024;

// Reads the whole machine. File digests are kept for the life of the process
// and reused while a file's size and times stay the same, so the prefix's
// pristine Windows folders are read in full once and then only listed.
Snapshot TakeSnapshot();

// The parts of a snapshot. The registry is read from the registry's own
// export of each tree (one call, then parsed here); ExportRegistry returns
// false where that export is not to be had, and TakeSnapshot then walks the
// trees key by key with WalkRegistry, which gives the same entries, slowly.
bool ExportRegistry(Snapshot *s);
void WalkRegistry(Snapshot *s);
void WalkDrives(Snapshot *s);

// The entries that differ from before to after, other than the removals that
// gone allows. Each name in gone (a path or a key, letter case ignored) must
// have gone with everything below it: a folder with its contents, a key with
// its subkeys and values. One line per fault:
//   "went:     <name>"            an entry removed that nothing expected to go
//   "appeared: <name>"            an entry that was not there before
//   "changed:  <name> (<before> -> <after>)"
//   "stayed:   <name>"            an entry expected to go that is still there
//   "absent:   <name>"            an expected removal naming nothing there before
std::vector<std::string> UnexpectedChanges(const Snapshot &before, const Snapshot &after,
                                           const std::vector<std::string> &gone);

// The faults as one text, for an assertion message.
std::string Report(const std::vector<std::string> &faults);

} // namespace zlvsnap

#endif
