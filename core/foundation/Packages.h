// Package files (".qvp"): one file holding many asset files and an index of
// them. Mounting enters each indexed file into the asset-name table as a
// slice name "@<package>:<offset>,<size>", which TFlatFile reads back.
//
// Format, little-endian: "QVPK", a signed 32-bit entry count, then per entry
// a name length byte, the name (UTF-8, relative to "assets", "/" between
// folders), a signed 32-bit offset and a signed 32-bit size. The contents lie
// at their offsets, stored as they are.
//
// Rules:
// - The index is outside input: a package with a negative count, an entry
//   that runs past the end of the file or a slice outside the file is refused
//   whole, with a log line; it mounts nothing and takes no package number.
//   A file without the magic is skipped silently (it is not a package).
// - Within a folder, packages mount in bytewise order of their file names; a
//   later one replaces the entries of an earlier one.
// - The caller of MountPackages and MountPackage holds the table lock; the
//   package lock is taken after it. Packages never change once mounted.
#pragma once

#include "core/foundation/FileSystem.h"
#include "core/foundation/TString.h"

namespace VK50 {

// Mounts every entry of the folder whose name contains ".qvp".
void MountPackages(const TString& folder, TAssetTable& table);
// Mounts one package by engine file name.
void MountPackage(TAssetTable& table, const TString& name);
// The resolved path of a mounted package; false for an unknown number.
bool GetPackagePath(int number, TString* path);
// Forgets every package (ResetFileSystem).
void ClearPackages();

}  // namespace VK50
