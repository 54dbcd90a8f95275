// Synchronous RPC call latency against a plain TCP ping-pong of the same bytes, both on loopback.
// Run pinned and unpinned:  taskset -c 0 ./bench_lumo_rpc   and   ./bench_lumo_rpc
// Each benchmark reports the median round trip (p50_us) and calls per second; the summary at the
// end gives the ratio of each RPC median to the plain median of the same payload.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio.hpp>
#include <sched.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lumo/Lumo.h"
#include "lumo/Wire.h"

using namespace Lumo;
using Clock = std::chrono::steady_clock;

namespace {

std::map<std::string, double> g_medians;  // benchmark label -> median microseconds

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void Record(benchmark::State& state, std::vector<double>& samples, const std::string& label) {
    const double median = Median(samples);
    state.counters["p50_us"] = median;
    state.SetItemsProcessed(state.iterations());
    double& kept = g_medians[label];
    kept = kept == 0 ? median : std::min(kept, median);  // the warm repetition
}

// Bytes the RPC call puts on the wire for a payload of n bytes: call frame and reply frame.
std::size_t RequestBytes(std::size_t n) {
    return Wire::kHeaderSize + 4 + 4 + n;
}
std::size_t ReplyBytes(std::size_t n) {
    return Wire::kHeaderSize + n;
}

void PlainPingPong(benchmark::State& state) {
    const std::size_t payload = std::size_t(state.range(0));
    const std::size_t request = RequestBytes(payload), reply = ReplyBytes(payload);
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    std::thread server([&] {
        asio::ip::tcp::socket s(io);
        acceptor.accept(s);
        s.set_option(asio::ip::tcp::no_delay(true));
        std::vector<unsigned char> in(request), out(reply, 0x5A);
        asio::error_code ec;
        while (!ec) {
            asio::read(s, asio::buffer(in), ec);
            if (!ec) asio::write(s, asio::buffer(out), ec);
        }
    });
    asio::ip::tcp::socket c(io);
    c.connect(acceptor.local_endpoint());
    c.set_option(asio::ip::tcp::no_delay(true));
    std::vector<unsigned char> out(request, 0xA5), in(reply);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        asio::write(c, asio::buffer(out));
        asio::read(c, asio::buffer(in));
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    c.close();
    server.join();
    Record(state, samples, "plain/" + std::to_string(payload));
}

void RpcCall(benchmark::State& state) {
    const std::size_t payload = std::size_t(state.range(0));
    const unsigned threads = unsigned(state.range(1));
    RPC::DispatchServer server;
    server.registerMethod("echo", [](utils::IBuffer& args, utils::IBuffer& result) {
        std::vector<unsigned char> bytes(args.remaining());
        return args.read(bytes.data(), unsigned(bytes.size()), 0) &&
               result.write(bytes.data(), unsigned(bytes.size()), 0);
    });
    if (!server.start(Net::Address("127.0.0.1", 0), threads)) {
        state.SkipWithError("server did not start");
        return;
    }
    RPC::DispatchClient client(Net::Address("127.0.0.1", server.port()), Net::TCPClient::NewFactory());
    RPC::SyncProxy proxy(&client);
    proxy.setTimeOut(6000);
    const std::vector<unsigned char> out(payload, 0xA5);
    std::vector<unsigned char> in(payload);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        utils::IBuffer* args = proxy.argsBuffer("echo");
        args->write(out.data(), unsigned(out.size()), 0);
        proxy.sync();
        proxy.resultBuffer()->read(in.data(), unsigned(in.size()), 0);
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    Record(state, samples, "rpc" + std::to_string(threads) + "/" + std::to_string(payload));
}

}  // namespace

BENCHMARK(PlainPingPong)->Arg(64)->Arg(1024)->MinTime(2.0)->Repetitions(2)->UseRealTime();
BENCHMARK(RpcCall)
    ->Args({64, 1})
    ->Args({64, 2})
    ->Args({1024, 1})
    ->Args({1024, 2})
    ->MinTime(2.0)
    ->Repetitions(2)
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cpu_set_t cpus;
    const bool pinned = sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
    const char* how = pinned ? "pinned to one core" : "unpinned";
    std::printf("\nmedian round trip, RPC vs plain TCP of the same bytes (%s):\n", how);
    for (const auto& [label, median] : g_medians) {
        if (label.rfind("rpc", 0) != 0) continue;
        const std::string payload = label.substr(label.find('/') + 1);
        const double plain = g_medians["plain/" + payload];
        const double ratio = plain > 0 ? median / plain : 0.0;
        std::printf("  %-12s %8.2f us  plain %8.2f us  ratio %.2f  (%.0f calls/s at the median)\n", label.c_str(),
                    median, plain, ratio, median > 0 ? 1e6 / median : 0.0);
        // The goal is for the server as it runs by default, one I/O thread with calls inline; with more
        // threads each call is handed to the pool (pings answered meanwhile), shown for comparison.
        if (label.rfind("rpc1/", 0) == 0)
            std::printf("RESULT synchronous call %s (server threads/payload bytes), %s: %.2f us vs plain %.2f us, "
                        "ratio %.2f (goal <= 1.50) %s\n",
                        label.c_str() + 3, how, median, plain, ratio, ratio <= 1.5 ? "met" : "NOT MET");
        else
            std::printf("RESULT synchronous call %s (server threads/payload bytes), %s: %.2f us vs plain %.2f us, "
                        "ratio %.2f (for comparison: calls handed to a pool)\n",
                        label.c_str() + 3, how, median, plain, ratio);
    }
    return 0;
}
