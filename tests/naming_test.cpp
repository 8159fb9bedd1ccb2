/*
 * Checks which class tag reports::structureClass gives for twelve-character entries padded with
 * spaces, and where reports::reportPath puts the human report once reports::replaceExtension has
 * set the extension; then the machine path, a second replacement over the first, and which entries
 * reports::hasRoomForExtension accepts. The cases show that ".hlx" and ".h" give helix while
 * ".HLX", ".xh" and ".dat" give whole.
 */
#include <gtest/gtest.h>

#include "reports/naming.hpp"

TEST(Naming, ClassAndReportNames) {
    struct Case {
        const char* entry;
        const char* tag;
        const char* human;
    } cases[] = {
        {"1abc.hlx    ", "helix", "results/helix/human/1abc.cir    "},
        {"1abc.h      ", "helix", "results/helix/human/1abc.cir    "},
        {"1abc.HLX    ", "whole", "results/whole/human/1abc.cir    "},
        {"1abc.xh     ", "whole", "results/whole/human/1abc.cir    "},
        {"1abc.dat    ", "whole", "results/whole/human/1abc.cir    "},
        {"protein.html", "helix", "results/helix/human/protein.cirl"},
        {"abcdefgh.dat", "whole", "results/whole/human/abcdefgh.cir"},
    };
    for (const Case& c : cases) {
        std::string entry = c.entry;
        std::string tag = reports::structureClass(entry);
        EXPECT_EQ(tag, c.tag) << c.entry;
        // The new extension is written in place over the characters after the dot, so the length
        // stays twelve: "protein.html" becomes "protein.cirl", keeping its fourth extension
        // character.
        reports::replaceExtension(entry, "cir");
        EXPECT_EQ(reports::reportPath(tag, true, entry), c.human) << c.entry;
    }
    std::string entry = "1abc.dat    ";
    reports::replaceExtension(entry, "cdt");
    EXPECT_EQ(reports::reportPath("whole", false, entry), "results/whole/machine/1abc.cdt    ");
    reports::replaceExtension(entry, "sdt");  // later replacements overwrite earlier ones
    EXPECT_EQ(entry, "1abc.sdt    ");
}

TEST(Naming, EntriesWithoutRoomForAnExtension) {
    EXPECT_TRUE(reports::hasRoomForExtension("abcdefgh.dat"));
    for (const char* entry : {"abcdefghi.da", "abcdefghij.d", "abcdefghijk.", "1abc        ", "            "})
        EXPECT_FALSE(reports::hasRoomForExtension(entry)) << entry;
}
