// A test tree's folder served through the slow file system and mapped as
// drive S: (see slow_mount.h); start() says why where it cannot be.
#pragma once

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "support/slow_mount.h"
#include "test_dos_fixture.h"

struct SlowDrive {
    SlowMount mount;
    std::string point;
    std::string why;
    bool start(const DosTree& t, long delay_us)
    {
#ifdef QM_SLOWFS
        point = t.root + "-mnt";
        std::filesystem::create_directories(point);
        if (!mount.start(QM_SLOWFS, t.root, point, delay_us, why))
            return false;
        EXPECT_EQ(dos_map_drive("S=" + point), 0);
        return true;
#else
        (void)t;
        (void)delay_us;
        why = "the slow file system was not built (libfuse3 missing)";
        return false;
#endif
    }
    ~SlowDrive()
    {
        mount.stop();
        if (!point.empty())
            std::filesystem::remove(point);
    }
};
