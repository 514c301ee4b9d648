// What the tests of reading and saving files share: a fresh folder for each test, the fields of
// the file errors in one line, and a child process for what the test's own must not do (drop
// root's rights, mount a file system, be killed).
#pragma once

#include "platform/core/Exception.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ximage3 {

namespace fs = std::filesystem;
using V = std::vector<std::uint8_t>;

// A fresh folder for each test, removed afterwards; tests use names relative to it.
class FileTestFolder : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("bmpfile-" + std::to_string(::getpid()) + "-" +
                                            info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored; // a folder a test locked is opened again first
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_);
    }
    static void WriteBytes(const std::string& name, const V& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    static V ReadBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return V(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir_;
    fs::path previous_;
};

template <class E>
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(no exception)";
}

// What a file error says beyond its message, in one line: "name | cause | kept".
template <class E>
std::string FieldsOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        if constexpr (requires { e.ExistingKept; })
            return e.FileName + " | " + e.Cause + " | " + (e.ExistingKept ? "kept" : "not kept");
        else
            return e.FileName + " | " + e.Cause;
    }
    return "(no exception)";
}

// Runs `body` in a child process and gives what it returned: for what the test's own process
// must not do (drop root's rights, mount a file system). A child that cannot finish says why.
inline std::string InChild(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("(child threw: ") + e.what() + ")";
        }
        const ssize_t written = ::write(out[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// The user and group "nobody" of Debian (and most systems).
constexpr uid_t NobodyId = 65534;

// Root reads and writes whatever the permissions say; the permission tests run their body as
// the unprivileged user "nobody" then, so that they test the same thing under CI's root.
inline std::string WithoutRootsRights(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    return InChild([&]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            return "(cannot become nobody)";
        return body();
    });
}

// The files in the test's folder, by name.
inline std::vector<std::string> FilesHere() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ximage3
