/*
 * Opens the file to test it; on failure it pairs the C library's error text with the path, made
 * absolute where possible.
 */
#include "platform/run_tree/missing_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

std::string FileOpenProblem(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return {};
    }
    // Read first, before the filesystem calls can change errno.
    const std::string cause = std::strerror(errno);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute.lexically_normal().string()) + ": " + cause;
}
