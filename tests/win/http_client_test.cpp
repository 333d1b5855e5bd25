// The WinINet transfer client against servers of our own on 127.0.0.1 that
// misbehave on purpose, and against local files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <stdexcept>

#include "scripted_http_server.h"
#include "update/http_client_win32.h"
#include "win_test_support.h"

namespace melkrin::update {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace melkrin::testing;
using Reply = ScriptedHttpServer::Reply;

std::string pattern(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 1024) & 0xFF);
    return body;
}

// The longest the test's thread spent in one turn of pumpUntil's loop: what
// a window would have been frozen for.
ULONGLONG longestTurn = 0;

// Runs the message loop until the condition holds; false when the time ran out.
bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!done()) {
        const ULONGLONG turn = GetTickCount64();
        if (turn >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        longestTurn = std::max(longestTurn, GetTickCount64() - turn);
    }
    return true;
}

// Every notification as a line, each checked to run on the test's own thread.
struct Recorder {
    explicit Recorder(Win32HttpTransfer& t) : transfer(t) {
        receiver.onHeadersReceived = [this](const HeadersInfo& h) {
            onUi();
            headers = h;
            events.push_back("headers " + std::to_string(h.statusCode) + " " + std::to_string(h.contentLength));
            return !skip;
        };
        receiver.onTransferProgress = [this](const std::string&, std::uint32_t size, std::uint32_t read,
                                    std::uint32_t, std::int64_t, int percents, float) {
            onUi();
            ++progressCount;
            lastProgress = {size, read, static_cast<std::uint32_t>(percents)};
            if (throwInProgress) throw std::runtime_error("a failing handler");
        };
        receiver.onTransferDone = [this](const std::string& type, std::uint32_t read, const std::string& data) {
            onUi();
            body = data;
            events.push_back("done " + std::to_string(read) + " " + type);
            if (next) {
                auto then = std::move(next);
                next = nullptr;
                then();
            }
        };
        receiver.onTransferIncomplete = [this](const std::string&, std::uint32_t size, std::uint32_t read,
                                      const std::string& data) {
            onUi();
            body = data;
            events.push_back("incomplete " + std::to_string(read) + " of " + std::to_string(size));
        };
        receiver.onServerUnreachable = [this]() {
            onUi();
            events.push_back("unreachable");
        };
        receiver.onHttpError = [this](int status, const std::string& data) {
            onUi();
            body = data;
            events.push_back("error " + std::to_string(status));
        };
        receiver.onTransferSkipped = [this]() {
            onUi();
            events.push_back("skipped");
        };
        receiver.onTransferRefused = [this](TransferRefusal reason, int status) {
            onUi();
            events.push_back(std::string(reason == TransferRefusal::TooLarge           ? "too large "
                                         : reason == TransferRefusal::InsecureRedirect ? "insecure redirect "
                                                                                       : "redirect loop ") +
                             std::to_string(status));
        };
    }
    void onUi() {
        if (GetCurrentThreadId() != uiThread) wrongThread = true;
    }
    bool finish(DWORD ms = 20000) { return pumpUntil([this] { return !transfer.workerActive(); }, ms); }

    Win32HttpTransfer& transfer;
    // The events of every transfer the test starts with it.
    TransferReceiver receiver;
    DWORD uiThread = GetCurrentThreadId();
    bool wrongThread = false, skip = false, throwInProgress = false;
    std::vector<std::string> events;
    HeadersInfo headers;
    std::string body;
    int progressCount = 0;
    std::array<std::uint32_t, 3> lastProgress{};
    std::function<void()> next;
};

TEST(HttpClientTest, BodyIntoMemoryWithHeadersProgressAndRequestSettings) {
    const std::string content = pattern(10000);
    ScriptedHttpServer server([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("200 OK",
                                               "Content-Type: text/plain\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 "
                                               "GMT\r\nETag: \"v13\"\r\nContent-Language: en\r\n",
                                               content)};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.cacheOptions.insert(CacheOption::PragmaNoCache);
    ASSERT_TRUE(transfer.startTransfer(server.url("/benchmarks/ss2/qrv_melkrin.inf"), "", r.receiver));
    EXPECT_TRUE(transfer.isBusy());
    EXPECT_FALSE(transfer.startTransfer(server.url("/other"), "", r.receiver));  // busy
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 10000", "done 10000 text/plain"));
    EXPECT_EQ(r.body, content);
    EXPECT_FALSE(transfer.isBusy());
    EXPECT_FALSE(r.wrongThread);
    // A body that comes at once is told at most twice (its first block and its end), the last at 100 %.
    EXPECT_GE(r.progressCount, 1);
    EXPECT_LE(r.progressCount, 2);
    EXPECT_EQ(r.lastProgress, (std::array<std::uint32_t, 3>{10000, 10000, 100}));
    EXPECT_EQ(r.headers.etag, "\"v13\"");
    EXPECT_EQ(r.headers.contentLanguage, "en");
    EXPECT_THAT(r.headers.rawHeaders, HasSubstr("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(r.headers.lastModified, 0);
    EXPECT_EQ(r.headers.expires, 0);

    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    EXPECT_THAT(request, HasSubstr("GET /benchmarks/ss2/qrv_melkrin.inf HTTP/1.1\r\n"));
    EXPECT_THAT(request, HasSubstr("User-Agent: Melkrin HTTP transfer client\r\n"));
    EXPECT_THAT(request, HasSubstr("Accept: text/html, */*\r\n"));
    EXPECT_THAT(request, HasSubstr("no-cache"));
}

TEST(HttpClientTest, ABigBodyIsToldAtMostTwentyTimesASecondAndASlowOneAsItComes) {
    TempFolder folder;
    const std::string content = pattern(8u << 20);
    ScriptedHttpServer fast([&](const std::string&, int) { return Reply{ScriptedHttpServer::reply("200 OK", "", content)}; });
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "into a file" : "into memory");
        Win32HttpTransfer transfer;
        Recorder r(transfer);
        const std::string target = toFile ? folder.path() + "big.bin" : "";
        const ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(transfer.startTransfer(fast.url("/big.bin"), target, r.receiver));
        ASSERT_TRUE(r.finish(60000));
        const ULONGLONG took = GetTickCount64() - start;
        EXPECT_THAT(r.events, ElementsAre("headers 200 8388608", "done 8388608 "));
        EXPECT_TRUE((toFile ? readBytes(target) : r.body) == content) << "the body differs";
        EXPECT_EQ(r.lastProgress, (std::array<std::uint32_t, 3>{8u << 20, 8u << 20, 100}));
        EXPECT_LE(r.progressCount, static_cast<int>(took / 50 + 2)) << "in " << took << " ms";
    }

    // 2 KB every 200 ms: each piece is told as it comes, not when a large read is full.
    ScriptedHttpServer slow([&](const std::string&, int) {
        Reply reply{"HTTP/1.1 200 OK\r\nContent-Length: 16384\r\n\r\n" + pattern(2048)};
        auto left = std::make_shared<int>(7);
        reply.more = [left](int) { return (*left)-- > 0 ? pattern(2048) : std::string(); };
        reply.intervalMs = 200;
        return reply;
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    ASSERT_TRUE(transfer.startTransfer(slow.url("/slow"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("headers 200 16384", "done 16384 "));
    EXPECT_GE(r.progressCount, 4);
}

TEST(HttpClientTest, BodyIntoAHiddenTemporaryFile) {
    TempFolder folder;
    const std::string content = pattern(70000);
    ScriptedHttpServer server([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("200 OK", "", content)};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.hiddenOutputFile = true;
    const std::string target = folder.path() + "new.exe.uTMP";
    ASSERT_TRUE(transfer.startTransfer(server.url("/new.exe"), target, r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 70000", "done 70000 "));
    EXPECT_EQ(r.body, "");  // the body went to the file, closed before the notification
    EXPECT_EQ(readBytes(target), content);
    const DWORD attributes = GetFileAttributesA(target.c_str());
    // Wine keeps the hidden mark but not the temporary one: each mark is
    // checked where the file system keeps it for any file.
    const std::string probe = folder.path() + "probe";
    writeBytes(probe, "x");
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
    const DWORD kept = GetFileAttributesA(probe.c_str());
    ASSERT_TRUE(kept & FILE_ATTRIBUTE_HIDDEN) << "hidden files cannot be tested here";
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    if (kept & FILE_ATTRIBUTE_TEMPORARY) EXPECT_TRUE(attributes & FILE_ATTRIBUTE_TEMPORARY);
}

TEST(HttpClientTest, EveryAnswerReachesItsNotification) {
    TempFolder folder;
    const std::string part = pattern(500);
    struct Case {
        const char* what;
        std::string answer;
        std::vector<std::string> events;
        std::string body;
    } cases[] = {
        {"no Content-Length: complete whatever came",
         ScriptedHttpServer::reply("200 OK", "", pattern(5000), false), {"headers 200 0", "done 5000 "}, pattern(5000)},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + part,
         {"headers 200 1000", "incomplete 500 of 1000"}, part},
        {"404 with its body", ScriptedHttpServer::reply("404 Not Found", "", "<html>gone</html>"),
         {"headers 404 17", "error 404"}, "<html>gone</html>"},
        {"server error", ScriptedHttpServer::reply("500 Internal Server Error", "", "oops"),
         {"headers 500 4", "error 500"}, "oops"},
        {"401 and nobody asks for credentials",
         ScriptedHttpServer::reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"Updates\"\r\n", "denied"),
         {"headers 401 6", "error 401"}, "denied"},
    };
    for (const auto& c : cases) {
        ScriptedHttpServer server([&](const std::string&, int) { return Reply{c.answer}; });
        Win32HttpTransfer transfer;
        Recorder r(transfer);
        ASSERT_TRUE(transfer.startTransfer(server.url("/x"), "", r.receiver)) << c.what;
        ASSERT_TRUE(r.finish()) << c.what;
        EXPECT_EQ(r.events, c.events) << c.what;
        EXPECT_EQ(r.body, c.body) << c.what;
        if (c.what == std::string("no Content-Length: complete whatever came"))
            EXPECT_EQ(r.lastProgress[2], 0u) << "no percentage without a length";
    }
    // A partly written output file stays after an incomplete transfer.
    ScriptedHttpServer server([&](const std::string&, int) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + part};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    ASSERT_TRUE(transfer.startTransfer(server.url("/x"), folder.path() + "part.uTMP", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_EQ(readBytes(folder.path() + "part.uTMP"), part);
}

TEST(HttpClientTest, ARedirectIsFollowedAndOnlyTheFinalAnswerSeen) {
    ScriptedHttpServer server([&](const std::string& request, int) {
        if (request.find("GET /old") == 0)
            return Reply{ScriptedHttpServer::reply("302 Found", "Location: /new\r\n", "moved")};
        return Reply{ScriptedHttpServer::reply("200 OK", "", "final")};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    ASSERT_TRUE(transfer.startTransfer(server.url("/old"), "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 5", "done 5 "));
    EXPECT_EQ(r.body, "final");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClientTest, PasswordRequestWithItsRealmThenTheRequestAgain) {
    ScriptedHttpServer server([&](const std::string& request, int) {
        // "melkrin:secret" in Base64.
        if (request.find("Authorization: Basic bWVsa3JpbjpzZWNyZXQ=") != std::string::npos)
            return Reply{ScriptedHttpServer::reply("200 OK", "", "protected")};
        return Reply{ScriptedHttpServer::reply("401 Unauthorized",
                                               "WWW-Authenticate: Basic realm=\"Melkrin updates\"\r\n", "denied")};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    std::vector<std::string> realms;
    r.receiver.onPasswordNeeded = [&](const std::string& realm) {
        realms.push_back(realm);
        transfer.httpUsername = "melkrin";
        transfer.httpPassword = "secret";
        return true;
    };
    ASSERT_TRUE(transfer.startTransfer(server.url("/private.inf"), "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(realms, ElementsAre("Melkrin updates"));
    EXPECT_THAT(r.events, ElementsAre("headers 200 9", "done 9 "));
    EXPECT_EQ(r.body, "protected");
}

TEST(HttpClientTest, AProxyThatAsksOnceGetsTheConfiguredCredentials) {
    ScriptedHttpServer proxy([&](const std::string& request, int) {
        // "user:pass" in Base64.
        if (request.find("Proxy-Authorization: Basic dXNlcjpwYXNz") != std::string::npos)
            return Reply{ScriptedHttpServer::reply("200 OK", "", "via proxy")};
        return Reply{ScriptedHttpServer::reply("407 Proxy Authentication Required",
                                               "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "who are you")};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.proxy.accessType = HttpAccessType::UseProxy;
    transfer.proxy.proxyServer = "127.0.0.1";
    transfer.proxy.proxyPort = proxy.port();
    transfer.proxy.proxyBypass = "";
    transfer.proxy.proxyUsername = "user";
    transfer.proxy.proxyPassword = "pass";
    // The proxy plays the maker's server: nothing leaves the machine.
    ASSERT_TRUE(transfer.startTransfer("http://www.velkora.com/benchmarks/ss2/qrv_melkrin.inf", "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 9", "done 9 "));
    ASSERT_GE(proxy.requests().size(), 2u);
    EXPECT_THAT(proxy.requests()[0], HasSubstr("www.velkora.com"));
    EXPECT_THAT(proxy.requests()[0], HasSubstr("/benchmarks/ss2/qrv_melkrin.inf"));
}

TEST(HttpClientTest, AProxyThatAsksAgainIsTheAnswer) {
    ScriptedHttpServer proxy([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("407 Proxy Authentication Required",
                                               "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "no")};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.proxy.accessType = HttpAccessType::UseProxy;
    transfer.proxy.proxyServer = "127.0.0.1";
    transfer.proxy.proxyPort = proxy.port();
    transfer.proxy.proxyUsername = "user";
    transfer.proxy.proxyPassword = "wrong";
    // Once with the configured credentials; a second 407 ends the transfer.
    ASSERT_TRUE(transfer.startTransfer("http://www.velkora.com/x.inf", "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 407 2", "error 407"));
    // The configured credentials were offered ("user:wrong" in Base64).
    bool offered = false;
    for (const std::string& request : proxy.requests())
        offered = offered || request.find("Proxy-Authorization: Basic dXNlcjp3cm9uZw==") != std::string::npos;
    EXPECT_TRUE(offered);
}

TEST(HttpClientTest, AStopDuringAStalledBodyEndsSilentlyAndTheNextStartWorks) {
    TempFolder folder;
    ScriptedHttpServer stalling([&](const std::string&, int) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + pattern(10), true};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    const std::string target = folder.path() + "stalled.uTMP";
    ASSERT_TRUE(transfer.startTransfer(stalling.url("/big"), target, r.receiver));
    // The stop comes while the worker waits for the rest of the body (or,
    // under Wine, sometimes still for the end of the headers).
    ASSERT_TRUE(pumpUntil([&] { return !stalling.requests().empty(); }, 20000));
    if (pumpUntil([&] { return !r.events.empty(); }, 1000)) pumpUntil([] { return false; }, 200);
    transfer.stopTransfer(false);
    // The server still holds the connection: the client is idle all the same.
    EXPECT_FALSE(transfer.isBusy());
    EXPECT_FALSE(transfer.workerActive());
    const auto atStop = r.events;
    EXPECT_THAT(atStop.size(), ::testing::Le(1u));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(r.events, atStop);
    r.events.clear();
    // Once the body had begun, its file stays: the stop asked to keep it.
    if (!atStop.empty()) EXPECT_NE(GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES);

    ScriptedHttpServer good([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("200 OK", "", "again")};
    });
    ASSERT_TRUE(transfer.startTransfer(good.url("/again"), "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 5", "done 5 "));
    stalling.release();

    // A stop that asks for it deletes the output file.
    ScriptedHttpServer stalling2([&](const std::string&, int) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + pattern(10), true};
    });
    r.events.clear();
    // The worker lets go of the file at the latest at its time-out.
    transfer.timeouts.receiveTimeout = 2000;
    // A file of its own: the first stalled worker may still hold its file
    // open until its own time-out, and a file held open cannot be deleted.
    const std::string target2 = folder.path() + "stalled2.uTMP";
    ASSERT_TRUE(transfer.startTransfer(stalling2.url("/big"), target2, r.receiver));
    ASSERT_TRUE(pumpUntil([&] { return !stalling2.requests().empty(); }, 20000));
    if (pumpUntil([&] { return !r.events.empty(); }, 1000)) pumpUntil([] { return false; }, 200);
    transfer.stopTransfer(true);
    EXPECT_FALSE(transfer.workerActive());
    ASSERT_TRUE(pumpUntil([&] { return transfer.liveWorkers() == 0; }, 15000));
    EXPECT_THAT(r.events.size(), ::testing::Le(1u));
    EXPECT_EQ(GetFileAttributesA(target2.c_str()), INVALID_FILE_ATTRIBUTES);
    stalling2.release();
}

TEST(HttpClientTest, AServerThatNeverAnswersRunsIntoTheTimeout) {
    ScriptedHttpServer silent([&](const std::string&, int) { return Reply{"", true}; });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.timeouts.receiveTimeout = 1000;
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(transfer.startTransfer(silent.url("/slow"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("unreachable"));
    EXPECT_LT(GetTickCount64() - start, 15000u);
    silent.release();
}

TEST(HttpClientTest, UnreachableServers) {
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    // A port where nobody listens (bound, then closed again).
    int port = 0;
    {
        ScriptedHttpServer gone([](const std::string&, int) { return Reply{}; });
        port = gone.port();
    }
    ASSERT_TRUE(transfer.startTransfer("http://127.0.0.1:" + std::to_string(port) + "/x", "", r.receiver));
    ASSERT_TRUE(r.finish());
    ASSERT_TRUE(transfer.startTransfer("http://", "", r.receiver));  // no host at all
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("unreachable", "unreachable"));
}

TEST(HttpClientTest, FileUrlsReadTheLocalDisk) {
    TempFolder folder;
    const std::string content = pattern(9000);
    writeBytes(folder.path() + "local file.inf", content);
    std::string url = "file:///" + folder.path() + "local%20file.inf";
    for (auto& c : url)
        if (c == '\\') c = '/';
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    ASSERT_TRUE(transfer.startTransfer(url, "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("done 9000 "));
    EXPECT_EQ(r.body, content);
    EXPECT_EQ(r.lastProgress, (std::array<std::uint32_t, 3>{9000, 9000, 100}));

    ASSERT_TRUE(transfer.startTransfer("file:///" + folder.path() + "missing.inf", "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("done 9000 ", "error 404"));
}

TEST(HttpClientTest, HandlersDecideAndNeverBreakTheTransfer) {
    TempFolder folder;
    ScriptedHttpServer server([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("200 OK", "", pattern(9000))};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);

    // Skipped by the headers handler: no output file is created.
    r.skip = true;
    ASSERT_TRUE(transfer.startTransfer(server.url("/a"), folder.path() + "skipped.uTMP", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 9000", "skipped"));
    EXPECT_EQ(GetFileAttributesA((folder.path() + "skipped.uTMP").c_str()), INVALID_FILE_ATTRIBUTES);

    // A progress handler that throws: the transfer still completes.
    r.skip = false;
    r.throwInProgress = true;
    r.events.clear();
    ASSERT_TRUE(transfer.startTransfer(server.url("/b"), "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 200 9000", "done 9000 "));
    r.throwInProgress = false;

    // A completion handler may start the next transfer.
    r.events.clear();
    bool started = false;
    r.next = [&] {
        started = transfer.startTransfer(server.url("/c"), "", r.receiver);
    };
    ASSERT_TRUE(transfer.startTransfer(server.url("/b"), "", r.receiver));
    ASSERT_TRUE(pumpUntil([&] { return started && !transfer.workerActive(); }, 20000));
    EXPECT_TRUE(started);
    EXPECT_EQ(r.events.size(), 4u);
}

TEST(HttpClientTest, DestroyingTheClientStopsItsWorker) {
    ScriptedHttpServer stalling([&](const std::string&, int) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + pattern(10), true};
    });
    int notifications = 0;
    const ULONGLONG start = GetTickCount64();
    {
        Win32HttpTransfer transfer;
        TransferReceiver receiver;
        receiver.onHeadersReceived = [&](const HeadersInfo&) {
            ++notifications;
            return true;
        };
        receiver.onTransferDone = [&](const std::string&, std::uint32_t, const std::string&) { ++notifications; };
        ASSERT_TRUE(transfer.startTransfer(stalling.url("/big"), "", receiver));
        // The worker is inside the platform's calls once the server has the request.
        ASSERT_TRUE(pumpUntil([&] { return !stalling.requests().empty(); }, 20000));
        pumpUntil([] { return false; }, 100);
        notifications = 0;
    }
    // Destroyed within its short wait, with nothing delivered afterwards.
    EXPECT_LT(GetTickCount64() - start, 15000u);
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(notifications, 0);
    // The sync window went with the last client (other test processes may have their own).
    for (HWND w = nullptr; (w = FindWindowExA(HWND_MESSAGE, w, "TTransferSyncWindow", nullptr)) != nullptr;) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        EXPECT_NE(process, GetCurrentProcessId());
    }
    stalling.release();
}

// Servers that misbehave on purpose: each transfer ends by itself, soon, with
// a notification, memory and disk bounded, and the thread never held.

ScriptedHttpServer::Reply endless(const std::string& head, const std::string& chunk, int intervalMs = 0) {
    Reply reply{head};
    reply.more = [chunk](int) { return chunk; };
    reply.intervalMs = intervalMs;
    return reply;
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(HttpClientHostileTest, AnEndlessBodyStopsAtItsCapInMemoryAndOnDisk) {
    TempFolder folder;
    const std::string plain = pattern(65536);
    const std::string chunked = "10000\r\n" + plain + "\r\n";
    for (const std::string head : {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
                                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
                                   "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"}) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(head + (toFile ? " into a file" : " into memory"));
            const std::string& chunk = head.find("chunked") != std::string::npos ? chunked : plain;
            ScriptedHttpServer server([&](const std::string&, int) { return endless(head, chunk); });
            Win32HttpTransfer transfer;
            Recorder r(transfer);
            transfer.maxBodySize = 100000;
            const std::string target = toFile ? folder.path() + "endless.uTMP" : "";
            longestTurn = 0;
            const ULONGLONG start = GetTickCount64();
            ASSERT_TRUE(transfer.startTransfer(server.url("/qrv_melkrin.inf"), target, r.receiver));
            ASSERT_TRUE(r.finish(20000));
            EXPECT_LT(GetTickCount64() - start, 10000u);
            EXPECT_LT(longestTurn, 500u) << "the window's thread was held";
            EXPECT_LE(r.lastProgress[1], 100000u) << "never more than the cap received";
            if (head.find(" 404 ") != std::string::npos) {
                // An error page is cut short; its status is the answer.
                EXPECT_EQ(r.events.back(), "error 404");
                EXPECT_LE(r.body.size(), 65536u);
            } else {
                EXPECT_EQ(r.events.back(), "too large 200");
                EXPECT_TRUE(r.body.empty());
            }
            if (toFile) { EXPECT_FALSE(fileExists(target)) << "nothing of a refused body is kept"; }
            EXPECT_FALSE(transfer.isBusy());
            EXPECT_FALSE(r.wrongThread);
            server.release();
        }
    }
}

TEST(HttpClientHostileTest, AnErrorPageLargerThanTheCapIsStillItsError) {
    // A missing file's page is larger than a small listed file: still a 404.
    ScriptedHttpServer server([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("404 Not Found", "", std::string(500, 'e'))};
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.maxBodySize = 20;
    ASSERT_TRUE(transfer.startTransfer(server.url("/levels.dat"), "", r.receiver));
    ASSERT_TRUE(r.finish());
    EXPECT_THAT(r.events, ElementsAre("headers 404 500", "error 404"));
}

TEST(HttpClientHostileTest, AHugeAnnouncedLengthIsRefusedBeforeTheBodyAndNeverTakenForComplete) {
    for (const std::string length : {"1000000000000000", "9223372036854775807", "99999999999999999999999",
                                     "4294967296"}) {
        SCOPED_TRACE(length);
        ScriptedHttpServer server([&](const std::string&, int) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nabc", true};
        });
        Win32HttpTransfer transfer;
        Recorder r(transfer);
        transfer.maxBodySize = 1 << 20;
        ASSERT_TRUE(transfer.startTransfer(server.url("/qrv_melkrin.inf"), "", r.receiver));
        ASSERT_TRUE(r.finish(10000)) << "ends without waiting for the body";
        EXPECT_THAT(r.events, ElementsAre("too large 200"));
        server.release();

        // Without a cap the length is held as the largest 32-bit size, so three
        // bytes are no complete body (WinINet's number read it as no length).
        ScriptedHttpServer closing([&](const std::string&, int) {
            return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nabc"};
        });
        r.events.clear();
        transfer.maxBodySize = kNoSizeLimit;
        ASSERT_TRUE(transfer.startTransfer(closing.url("/a"), "", r.receiver));
        ASSERT_TRUE(r.finish(10000));
        EXPECT_THAT(r.events, ElementsAre("headers 200 4294967295", "incomplete 3 of 4294967295"));
    }
}

TEST(HttpClientHostileTest, RedirectLoopsEndAfterTheirLimit) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string& request, int index)> location;
    } cases[] = {
        {"itself", [](const std::string&, int) { return std::string("/a"); }},
        {"A to B to A",
         [](const std::string& request, int) { return std::string(request.find("GET /a ") == 0 ? "/b" : "/a"); }},
        {"ever new addresses", [](const std::string&, int index) { return "/n" + std::to_string(index); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server([&](const std::string& request, int index) {
            return Reply{
                ScriptedHttpServer::reply("302 Found", "Location: " + c.location(request, index) + "\r\n", "moved")};
        });
        Win32HttpTransfer transfer;
        Recorder r(transfer);
        ASSERT_TRUE(transfer.startTransfer(server.url("/a"), "", r.receiver));
        ASSERT_TRUE(r.finish(20000));
        EXPECT_THAT(r.events, ElementsAre("redirect loop 302"));
        EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(kMaxRedirects + 1));
    }

    // A chain of exactly the limit still arrives, with the request settings
    // on every hop; a relative and an absolute Location both work.
    int port = 0;
    ScriptedHttpServer chain([&](const std::string&, int index) {
        if (index == kMaxRedirects) return Reply{ScriptedHttpServer::reply("200 OK", "", "arrived")};
        const std::string hop = "hop" + std::to_string(index + 1);
        const std::string next = index % 2 ? "http://127.0.0.1:" + std::to_string(port) + "/dir/" + hop : hop;
        return Reply{ScriptedHttpServer::reply(index % 3 ? "301 Moved Permanently" : "307 Temporary Redirect",
                                               "Location: " + next + "\r\n", "")};
    });
    port = chain.port();
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    ASSERT_TRUE(transfer.startTransfer(chain.url("/dir/start"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("headers 200 7", "done 7 "));
    ASSERT_EQ(chain.requests().size(), static_cast<std::size_t>(kMaxRedirects + 1));
    EXPECT_THAT(chain.requests()[1], HasSubstr("GET /dir/hop1 HTTP/1.1\r\n"));
    EXPECT_THAT(chain.requests()[2], HasSubstr("GET /dir/hop2 HTTP/1.1\r\n"));
    // The request's own settings go with it to every address.
    EXPECT_THAT(chain.requests().back(), HasSubstr("User-Agent: Melkrin HTTP transfer client\r\n"));

    // Asked not to follow: the redirect itself is the answer.
    ScriptedHttpServer once([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("302 Found", "Location: /a\r\n", "moved")};
    });
    r.events.clear();
    transfer.internetOptions.insert(InternetOption::NoAutoRedirect);
    ASSERT_TRUE(transfer.startTransfer(once.url("/a"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("headers 302 5", "error 302"));
    EXPECT_EQ(once.requests().size(), 1u);
}

// Credentials were given for one host: a redirect to another gets none of
// them, neither sent along nor asked for again, while a redirect on the same
// host keeps them. ("localhost" is another host name for the same machine.)
TEST(HttpClientHostileTest, CredentialsNeverFollowARedirectToAnotherHost) {
    const std::string auth = "Authorization: Basic bWVsa3JpbjpzZWNyZXQ=";  // melkrin:secret
    auto guarded = [auth](const std::string& request) {
        if (request.find(auth) != std::string::npos) return Reply{ScriptedHttpServer::reply("200 OK", "", "protected")};
        return Reply{ScriptedHttpServer::reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"Files\"\r\n", "no")};
    };
    ScriptedHttpServer other([&](const std::string& request, int) { return guarded(request); });
    const std::string away = "http://localhost:" + std::to_string(other.port()) + "/private";
    ScriptedHttpServer origin([&](const std::string& request, int) {
        if (request.find("GET /away") == 0)
            return Reply{ScriptedHttpServer::reply("302 Found", "Location: " + away + "\r\n", "moved")};
        if (request.find("GET /same") == 0)
            return Reply{ScriptedHttpServer::reply("302 Found", "Location: /private\r\n", "moved")};
        return guarded(request);
    });
    const std::string withUser = "http://melkrin:secret@127.0.0.1:" + std::to_string(origin.port());
    struct Case {
        const char* what;
        std::string url;
        bool configured;  // HTTPUsername and HTTPPassword set
        std::vector<std::string> events;
        int asked;
    } cases[] = {
        {"configured, to another host", origin.url("/away"), true, {"headers 401 2", "error 401"}, 0},
        {"in the URL, to another host", withUser + "/away", false, {"headers 401 2", "error 401"}, 0},
        {"configured, same host", origin.url("/same"), true, {"headers 200 9", "done 9 "}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Win32HttpTransfer transfer;
        Recorder r(transfer);
        if (c.configured) {
            transfer.httpUsername = "melkrin";
            transfer.httpPassword = "secret";
        }
        // As the upgrade flow does: the question comes filled in with what was given.
        int asked = 0;
        r.receiver.onPasswordNeeded = [&](const std::string&) {
            ++asked;
            transfer.httpUsername = "melkrin";
            transfer.httpPassword = "secret";
            return true;
        };
        const std::size_t before = other.requests().size();
        ASSERT_TRUE(transfer.startTransfer(c.url, "", r.receiver));
        ASSERT_TRUE(r.finish());
        EXPECT_EQ(r.events, c.events);
        if (c.asked >= 0) {
            EXPECT_EQ(asked, c.asked);
        }
        const auto seen = other.requests();
        if (c.asked == 0) {
            ASSERT_GT(seen.size(), before) << "the redirect reached the other host";
        }
        for (std::size_t i = before; i < seen.size(); ++i) EXPECT_THAT(seen[i], Not(HasSubstr("Authorization:")));
    }
}

TEST(HttpClientHostileTest, StalledServersAreGivenUpAtTheLimitWithoutHoldingTheThread) {
    TempFolder folder;
    enum class Worker { EndsOnItsOwn, HeldByTheServer };
    struct Case {
        const char* what;
        std::function<Reply()> reply;
        std::string outcome;
        Worker worker;
    } cases[] = {
        {"accepts and says nothing", [] { return Reply{"", true}; }, "unreachable", Worker::EndsOnItsOwn},
        {"headers, then nothing", [] { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", true}; },
         "incomplete 0 of 100000", Worker::EndsOnItsOwn},
        {"a byte of the body now and then",
         [] { return endless("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", "x", 300); }, "",
         Worker::EndsOnItsOwn},
        {"the headers a byte at a time", [] { return endless("HTTP/1.1 200 OK\r\n", "X", 300); }, "unreachable",
         Worker::HeldByTheServer},
        {"an error page that never ends", [] { return endless("HTTP/1.1 500 Oops\r\n\r\n", "x", 300); },
         "error 500", Worker::EndsOnItsOwn},
    };
    for (const auto& c : cases) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (toFile ? " into a file" : " into memory"));
            ScriptedHttpServer server([&](const std::string&, int) { return c.reply(); });
            Win32HttpTransfer transfer;
            Recorder r(transfer);
            transfer.stallLimit = 1500;
            const std::string target = toFile ? folder.path() + "stalled" + std::to_string(&c - cases) + ".uTMP" : "";
            longestTurn = 0;
            const ULONGLONG start = GetTickCount64();
            ASSERT_TRUE(transfer.startTransfer(server.url("/a"), target, r.receiver));
            ASSERT_TRUE(r.finish(15000));
            const ULONGLONG took = GetTickCount64() - start;
            EXPECT_GE(took, 1400u);
            EXPECT_LT(took, 6000u);
            EXPECT_LT(longestTurn, 500u) << "the window's thread was held";
            ASSERT_FALSE(r.events.empty());
            if (c.outcome.empty()) { EXPECT_THAT(r.events.back(), HasSubstr("incomplete ")); }
            else { EXPECT_EQ(r.events.back(), c.outcome); }
            EXPECT_FALSE(transfer.isBusy());
            EXPECT_FALSE(r.wrongThread);
            // The worker ends silently and takes its partial file with it:
            // a server that holds the line silent wakes it at twice the limit,
            // one that sends a byte at its next byte; only one that feeds the
            // headers a byte at a time keeps it until it lets go.
            const auto seen = r.events;
            if (c.worker == Worker::EndsOnItsOwn) {
                EXPECT_TRUE(pumpUntil([&] { return transfer.liveWorkers() == 0; }, 8000));
            }
            server.release();
            ASSERT_TRUE(pumpUntil([&] { return transfer.liveWorkers() == 0; }, 15000));
            EXPECT_EQ(r.events, seen);
            if (toFile) { EXPECT_FALSE(fileExists(target)); }
        }
    }
}

TEST(HttpClientHostileTest, ASlowButSteadyServerAndALongQuestionAreNoStall) {
    // 2 KB every 400 ms: slow, but more than the least progress per limit.
    ScriptedHttpServer steady([&](const std::string&, int) {
        Reply reply = endless("HTTP/1.1 200 OK\r\nContent-Length: 16384\r\n\r\n", pattern(2048), 400);
        auto left = std::make_shared<int>(8);
        reply.more = [left](int) { return (*left)-- > 0 ? pattern(2048) : std::string(); };
        return reply;
    });
    Win32HttpTransfer transfer;
    Recorder r(transfer);
    transfer.stallLimit = 1000;
    ASSERT_TRUE(transfer.startTransfer(steady.url("/slow"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("headers 200 16384", "done 16384 "));

    // A notification that keeps the user busy longer than the limit (a
    // question, say) is no stall of the server's.
    ScriptedHttpServer quick([&](const std::string&, int) {
        return Reply{ScriptedHttpServer::reply("200 OK", "", "answer")};
    });
    r.events.clear();
    r.receiver.onHeadersReceived = [&](const HeadersInfo& h) {
        pumpUntil([] { return false; }, 2500);
        r.events.push_back("headers " + std::to_string(h.statusCode));
        return true;
    };
    ASSERT_TRUE(transfer.startTransfer(quick.url("/a"), "", r.receiver));
    ASSERT_TRUE(r.finish(20000));
    EXPECT_THAT(r.events, ElementsAre("headers 200", "done 6 "));
}

}  // namespace
}  // namespace melkrin::update
