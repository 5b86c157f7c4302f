#pragma once
// 7-zip and RAR archives.
#include "archive/archive_extractor.h"

ArchiveExtractor* CreateSevenZipExtractor();
ArchiveError InitSevenZipSupport(const ArchiveType&);
ArchiveExtractor* CreateRarExtractor();
ArchiveError InitRarSupport(const ArchiveType&);
