// Report names from a list entry: the class, the replaced extension, the paths.
#include <gtest/gtest.h>

#include "varnholt/reports.hpp"

using varnholt::Fit;

// Entries are padded to 12 characters. The class follows the extension case-sensitively: ".hlx"
// and ".h" give helix, while ".HLX", ".xh" and ".dat" give whole. The human path drops the
// padding. "protein.html" becomes "protein.cirl": only three characters after the dot are
// replaced.
TEST(ReportNames, ClassAndReportNames) {
    struct Case {
        const char* entry;
        const char* tag;
        const char* human;
    } cases[] = {
        {"1abc.hlx    ", "helix", "results/helix/human/1abc.cir"},
        {"1abc.h      ", "helix", "results/helix/human/1abc.cir"},
        {"1abc.HLX    ", "whole", "results/whole/human/1abc.cir"},
        {"1abc.xh     ", "whole", "results/whole/human/1abc.cir"},
        {"1abc.dat    ", "whole", "results/whole/human/1abc.cir"},
        {"protein.html", "helix", "results/helix/human/protein.cirl"},
        {"abcdefgh.dat", "whole", "results/whole/human/abcdefgh.cir"},
    };
    for (const Case& c : cases) {
        const std::string tag = varnholt::structureClass(c.entry);
        EXPECT_EQ(tag, c.tag) << c.entry;
        EXPECT_EQ(varnholt::reportPaths(c.entry, Fit::Circles, tag).human, c.human) << c.entry;
    }
    // The fourth argument takes the place of the default "results" folder. Spheres take .sph for
    // both reports and .sdt for statistics, kept under machine.
    const varnholt::ReportPaths spheres = varnholt::reportPaths("1abc.dat    ", Fit::Spheres, "whole", "out");
    EXPECT_EQ(spheres.human, "out/whole/human/1abc.sph");
    EXPECT_EQ(spheres.machine, "out/whole/machine/1abc.sph");
    EXPECT_EQ(spheres.statistics, "out/whole/machine/1abc.sdt");
    // replaceExtension works in place and keeps the padding.
    std::string entry = "1abc.dat    ";
    varnholt::replaceExtension(entry, "cdt");
    varnholt::replaceExtension(entry, "sdt");  // later replacements overwrite earlier ones
    EXPECT_EQ(entry, "1abc.sdt    ");
}

// Eight name characters still leave three after the dot. A longer name, no dot or a blank entry
// leaves too few.
TEST(ReportNames, EntriesWithoutRoomForAnExtension) {
    EXPECT_TRUE(varnholt::hasRoomForExtension("abcdefgh.dat"));
    for (const char* entry : {"abcdefghi.da", "abcdefghij.d", "abcdefghijk.", "1abc        ", "            "})
        EXPECT_FALSE(varnholt::hasRoomForExtension(entry)) << entry;
}
