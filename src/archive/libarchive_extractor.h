/*
 * Declares a factory and a support check for each of the two libarchive-backed formats.
 */
#pragma once
// 7-zip and RAR archives.
#include "archive/archive_extractor.h"

std::unique_ptr<ArchiveExtractor> CreateSevenZipExtractor();
ArchiveError InitSevenZipSupport(const ArchiveType&);
std::unique_ptr<ArchiveExtractor> CreateRarExtractor();
ArchiveError InitRarSupport(const ArchiveType&);
