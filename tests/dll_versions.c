/* Reads the version resource of each DLL named on the command line: its
 * file and product versions must be the version of qxCam.h, as numbers and
 * as text. Prints one line per DLL; exits non-zero on the first mismatch. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qxCam.h"

/* Returns 1 when numbers and texts both match, or 0 after printing the reason. The texts are
   looked at only once the numbers have matched. */
static int CheckDll(const char* name)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(name, &ignored);
    if (size == 0) {
        printf("%s: no version resource\n", name);
        return 0;
    }
    void* info = malloc(size);
    /* One exit serves a failed allocation and a failed read, since free accepts NULL. */
    if (info == NULL || !GetFileVersionInfoA(name, 0, size, info)) {
        printf("%s: the version resource cannot be read\n", name);
        free(info);
        return 0;
    }

    int ok = 1;
    /* This pointer, like text further down, points into info, so info is freed only after the last
       message is printed. */
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    /* Each DWORD holds two 16-bit parts, and MAKELONG takes the low word first. Version 1.2.3
       gives 0x00010002 here and 0x00030000 in low, so the fourth part must be 0. */
    const DWORD high = MAKELONG(QXCAM_VERSION_MINOR, QXCAM_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, QXCAM_VERSION_PATCH);
    if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
        printf("%s: no fixed version\n", name);
        ok = 0;
    } else if (fixed->dwFileVersionMS != high || fixed->dwFileVersionLS != low ||
               fixed->dwProductVersionMS != high || fixed->dwProductVersionLS != low) {
        printf("%s: version %u.%u.%u.%u, not %s\n", name, (unsigned)HIWORD(fixed->dwFileVersionMS),
               (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
               (unsigned)LOWORD(fixed->dwFileVersionLS), QXCAM_VERSION_STRING);
        ok = 0;
    }

    const char* keys[] = {"FileVersion", "ProductVersion"};
    for (size_t i = 0; ok && i < sizeof keys / sizeof keys[0]; ++i) {
        char query[64];
        /* Starts as NULL for each key, so that a failed query prints "(none)" and not the text of
           the key before. */
        char* text = NULL;
        /* Only the 040904B0 block is searched; the same strings in another block count as missing. */
        snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", keys[i]);
        if (!VerQueryValueA(info, query, (void**)&text, &length) || text == NULL ||
            strcmp(text, QXCAM_VERSION_STRING) != 0) {
            printf("%s: %s is \"%s\", not %s\n", name, keys[i], text ? text : "(none)",
                   QXCAM_VERSION_STRING);
            ok = 0;
        }
    }
    if (ok)
        printf("%s: version %s\n", name, QXCAM_VERSION_STRING);
    free(info);
    return ok;
}

int main(int argc, char** argv)
{
    /* A missing argument gives 2, which keeps wrong usage apart from a version mismatch, 1. */
    if (argc < 2) {
        printf("usage: qxcam_dll_versions DLL...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        if (!CheckDll(argv[i]))
            return 1;
    return 0;
}
