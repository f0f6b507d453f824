/*
 * Writes the picture loader's lines to the report's stream; the count and flags in PictureReport
 * decide whether a call still prints.
 */
#include "host/linux/picture_report.h"

void reportSkipped(PictureReport* report, const std::string& path, const std::string& why) {
    // With namesLeft at 6, six calls name their file, the seventh prints the closing line and
    // later ones print nothing.
    if (report->namesLeft > 0) {
        --report->namesLeft;
        std::fprintf(report->stream, "%s: skipping %s: %s\n", report->program, path.c_str(),
                     why.c_str());
    } else if (!report->moreSaid) {
        report->moreSaid = true;
        std::fprintf(report->stream, "%s: skipping more pictures without naming them\n",
                     report->program);
    }
    std::fflush(report->stream);
}

void reportNoneUsable(PictureReport* report, const std::string& folder) {
    if (report->noneUsableSaid) return;
    report->noneUsableSaid = true;
    std::fprintf(report->stream, "%s: no usable pictures in %s: showing the carried ones\n",
                 report->program, folder.c_str());
    std::fflush(report->stream);
}
