/* A Windows host that lives in another folder than telvar.dll and loads it by
 * full path, one way of loading a line:
 *
 *   load_from_elsewhere <way> <telvar.dll> <empty plug-in folder>
 *
 * plain            LoadLibraryW
 * altered-path     LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH
 * dll-directory    SetDllDirectoryW(the DLL's folder), then LoadLibraryW
 * default-dirs     SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)
 *                  and AddDllDirectory(the DLL's folder), then LoadLibraryW
 * add-directory    AddDllDirectory(the DLL's folder) alone, then LoadLibraryW
 *
 * Once loaded, the deployment client is started on the empty folder and freed
 * through the addresses GetProcAddress gives. Prints that and answers 0,
 * or prints the Windows error number of the failed load and answers 1.
 *
 * Plain C, so that the program itself needs none of the compiler's runtime
 * DLLs that lie beside telvar.dll. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef int (*InitFn)(const char*);
typedef void (*FreeFn)(void);

static HMODULE load(const char* way, const wchar_t* path, const wchar_t* folder) {
    if (strcmp(way, "plain") == 0) return LoadLibraryW(path);
    if (strcmp(way, "altered-path") == 0)
        return LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (strcmp(way, "dll-directory") == 0) {
        if (!SetDllDirectoryW(folder)) return NULL;
        return LoadLibraryW(path);
    }
    if (strcmp(way, "default-dirs") == 0) {
        if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return NULL;
        if (AddDllDirectory(folder) == NULL) return NULL;
        return LoadLibraryW(path);
    }
    if (strcmp(way, "add-directory") == 0) {
        if (AddDllDirectory(folder) == NULL) return NULL;
        return LoadLibraryW(path);
    }
    fprintf(stderr, "unknown way: %s\n", way);
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: load_from_elsewhere <way> <telvar.dll> <empty folder>\n");
        return 2;
    }
    wchar_t given[MAX_PATH];
    wchar_t path[MAX_PATH];
    wchar_t folder[MAX_PATH];
    wchar_t* name = NULL;
    if (MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, given, MAX_PATH) == 0 ||
        GetFullPathNameW(given, MAX_PATH, path, &name) == 0 || name == NULL) {
        fprintf(stderr, "no full path for %s\n", argv[2]);
        return 2;
    }
    wcsncpy(folder, path, (size_t)(name - path));
    folder[name - path - 1] = L'\0';  // without the separator before the name

    HMODULE module = load(argv[1], path, folder);
    if (module == NULL) {
        printf("load failed: error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    InitFn init = (InitFn)(void (*)(void))GetProcAddress(module, "InitDeploymentClientWrapper");
    FreeFn release = (FreeFn)(void (*)(void))GetProcAddress(module, "FreeDeploymentClientWrapper");
    if (init == NULL || release == NULL) {
        printf("entry missing: error %lu\n", (unsigned long)GetLastError());
        return 1;
    }
    const int loaded = init(argv[3]);
    release();
    FreeLibrary(module);
    if (loaded != 0) {
        printf("%d plug-ins loaded from an empty folder\n", loaded);
        return 1;
    }
    printf("deployment client started and freed\n");
    return 0;
}
