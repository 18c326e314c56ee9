// What a run of writes costs the disk, read where SQLite asks it of the file system: a VFS over
// the default one that forwards every call and counts the flushes (xSync) of main database files
// and of write-ahead logs. While an object lives it is the default VFS, so a database opened
// then (the server's pool opens its connections as they are leased) flushes through it; such a
// connection keeps it after, which is why the VFS itself lives as long as the process and the
// object only makes it the default and gives the default back.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tav::test {

class sync_counting_vfs
{
public:
    struct counts
    {
        std::uint64_t database = 0;
        std::uint64_t log = 0;
        std::uint64_t total() const { return database + log; }
    };

    sync_counting_vfs()
    {
        auto& shim = instance();
        sqlite3_vfs_register(&shim.vfs, 1);
    }
    ~sync_counting_vfs()
    {
        auto& shim = instance();
        sqlite3_vfs_unregister(&shim.vfs);
        sqlite3_vfs_register(shim.real, 1);
    }
    sync_counting_vfs(const sync_counting_vfs&) = delete;
    sync_counting_vfs& operator=(const sync_counting_vfs&) = delete;

    // The flushes so far, of every file opened through the VFS.
    static counts syncs()
    {
        const auto& shim = instance();
        return {shim.database_syncs.load(), shim.log_syncs.load()};
    }

private:
    struct shim_state
    {
        sqlite3_vfs vfs{};
        // The default VFS before this one: on this build, the cipher's own, over the system's.
        sqlite3_vfs* real = nullptr;
        // By the version of the file's own methods, which a forward must not exceed.
        sqlite3_io_methods methods[3]{};
        std::atomic<std::uint64_t> database_syncs{0};
        std::atomic<std::uint64_t> log_syncs{0};
    };

    // The file SQLite holds: the real one lies right behind it, in the same allocation.
    struct counted_file
    {
        sqlite3_file base;
        sqlite3_file* real;
        std::atomic<std::uint64_t>* syncs;
    };

    static shim_state& instance()
    {
        static shim_state* const made = make();
        return *made;
    }

    static sqlite3_vfs* real() { return instance().real; }
    static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<counted_file*>(file)->real; }

    static shim_state* make()
    {
        auto* shim = new shim_state;
        shim->real = sqlite3_vfs_find(nullptr);
        auto& vfs = shim->vfs;
        vfs.iVersion = shim->real->iVersion;
        vfs.szOsFile = static_cast<int>(sizeof(counted_file)) + shim->real->szOsFile;
        vfs.mxPathname = shim->real->mxPathname;
        vfs.zName = "tav_sync_counting";
        vfs.xOpen = open;
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return real()->xDelete(real(), name, sync); };
        vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return real()->xAccess(real(), name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return real()->xFullPathname(real(), name, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return real()->xDlOpen(real(), name); };
        vfs.xDlError = [](sqlite3_vfs*, int size, char* out) { real()->xDlError(real(), size, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* library, const char* symbol) {
            return real()->xDlSym(real(), library, symbol);
        };
        vfs.xDlClose = [](sqlite3_vfs*, void* library) { real()->xDlClose(real(), library); };
        vfs.xRandomness = [](sqlite3_vfs*, int size, char* out) { return real()->xRandomness(real(), size, out); };
        vfs.xSleep = [](sqlite3_vfs*, int microseconds) { return real()->xSleep(real(), microseconds); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return real()->xCurrentTime(real(), now); };
        vfs.xGetLastError = [](sqlite3_vfs*, int size, char* out) { return real()->xGetLastError(real(), size, out); };
        // A build without extension loading leaves them unset.
        if (!shim->real->xDlOpen) {
            vfs.xDlOpen = nullptr;
            vfs.xDlError = nullptr;
            vfs.xDlSym = nullptr;
            vfs.xDlClose = nullptr;
        }
        if (vfs.iVersion >= 2)
            vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
                return real()->xCurrentTimeInt64(real(), now);
            };
        if (vfs.iVersion >= 3) {
            vfs.xSetSystemCall = [](sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
                return real()->xSetSystemCall(real(), name, call);
            };
            vfs.xGetSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xGetSystemCall(real(), name); };
            vfs.xNextSystemCall = [](sqlite3_vfs*, const char* name) { return real()->xNextSystemCall(real(), name); };
        }
        for (int version = 1; version <= 3; ++version)
            shim->methods[version - 1] = file_methods(version);
        return shim;
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags)
    {
        auto& shim = instance();
        auto* counted = reinterpret_cast<counted_file*>(file);
        counted->base.pMethods = nullptr;
        counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
        counted->syncs = (flags & SQLITE_OPEN_MAIN_DB)  ? &shim.database_syncs
                         : (flags & SQLITE_OPEN_WAL) ? &shim.log_syncs
                                                     : nullptr;
        const int result = shim.real->xOpen(shim.real, name, counted->real, flags, out_flags);
        // SQLite closes a file whose methods are set, even when its open failed.
        if (const auto* methods = counted->real->pMethods)
            counted->base.pMethods = &shim.methods[std::clamp(methods->iVersion, 1, 3) - 1];
        return result;
    }

    static sqlite3_io_methods file_methods(int version)
    {
        sqlite3_io_methods methods{};
        methods.iVersion = version;
        methods.xClose = [](sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); };
        methods.xRead = [](sqlite3_file* file, void* out, int size, sqlite3_int64 offset) {
            return real(file)->pMethods->xRead(real(file), out, size, offset);
        };
        methods.xWrite = [](sqlite3_file* file, const void* in, int size, sqlite3_int64 offset) {
            return real(file)->pMethods->xWrite(real(file), in, size, offset);
        };
        methods.xTruncate = [](sqlite3_file* file, sqlite3_int64 size) {
            return real(file)->pMethods->xTruncate(real(file), size);
        };
        methods.xSync = [](sqlite3_file* file, int flags) {
            if (auto* syncs = reinterpret_cast<counted_file*>(file)->syncs)
                syncs->fetch_add(1);
            return real(file)->pMethods->xSync(real(file), flags);
        };
        methods.xFileSize = [](sqlite3_file* file, sqlite3_int64* size) {
            return real(file)->pMethods->xFileSize(real(file), size);
        };
        methods.xLock = [](sqlite3_file* file, int lock) { return real(file)->pMethods->xLock(real(file), lock); };
        methods.xUnlock = [](sqlite3_file* file, int lock) { return real(file)->pMethods->xUnlock(real(file), lock); };
        methods.xCheckReservedLock = [](sqlite3_file* file, int* out) {
            return real(file)->pMethods->xCheckReservedLock(real(file), out);
        };
        methods.xFileControl = [](sqlite3_file* file, int op, void* argument) {
            return real(file)->pMethods->xFileControl(real(file), op, argument);
        };
        methods.xSectorSize = [](sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* file) {
            return real(file)->pMethods->xDeviceCharacteristics(real(file));
        };
        if (version >= 2) {
            methods.xShmMap = [](sqlite3_file* file, int region, int size, int extend, void volatile** out) {
                return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
            };
            methods.xShmLock = [](sqlite3_file* file, int offset, int count, int flags) {
                return real(file)->pMethods->xShmLock(real(file), offset, count, flags);
            };
            methods.xShmBarrier = [](sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); };
            methods.xShmUnmap = [](sqlite3_file* file, int remove) {
                return real(file)->pMethods->xShmUnmap(real(file), remove);
            };
        }
        if (version >= 3) {
            methods.xFetch = [](sqlite3_file* file, sqlite3_int64 offset, int size, void** out) {
                return real(file)->pMethods->xFetch(real(file), offset, size, out);
            };
            methods.xUnfetch = [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
                return real(file)->pMethods->xUnfetch(real(file), offset, page);
            };
        }
        return methods;
    }
};

} // namespace tav::test
