// verdanth_unihan_tool <Unihan_Readings.txt[.bz2]> <Unihan_Variants.txt[.bz2]> <corrections.txt> <out.cpp>
//
// Writes the pinyin table the name suggestions read (lookup/pinyin.h) as C++ source.
#include "tools/unihan/unihan.h"

#include <cstdio>
#include <fstream>

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <Unihan_Readings> <Unihan_Variants> <corrections> <out.cpp>\n", argv[0]);
        return 2;
    }
    try {
        // The table is read and rendered in full before the output is opened, because opening
        // truncates it: a bad input line leaves an earlier output file as it was.
        const std::string text = verdanth::unihan::source(verdanth::unihan::readTable(argv[1], argv[2], argv[3]));
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so the check comes after it; that one check covers a failed
        // open, write or flush.
        out.close();
        if (!out) {
            throw verdanth::unihan::Failure(std::string(argv[4]) + ": cannot write");
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "verdanth_unihan_tool: %s\n", failure.what());
        return 1;
    }
    return 0;
}
