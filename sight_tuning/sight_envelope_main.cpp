// sight_envelope: where the aiming modules' solutions hold. For each target
// range, speed and aspect it asks the real modules (Melquist, module
// "Quessar", and FiringSolution, in real Lua 5.1 states) for calcAzAndEl
// and solve, fires the reference projectile along each aim, measures the
// miss at closest approach and finds the earliest true firing solution, on
// every core. Prints a table, writes DIR/envelope.csv and DIR/envelope.png
// (through gnuplot), and last for each module the range up to which the
// miss stays below the tolerance.
#include "command_line.h"
#include "envelope.h"
#include "module_host.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

// The miss of calcAzAndEl's round, up and across the line of sight (ahead
// of the target's motion across it, or toward world axis 3).
void splitMiss(const Target& target, EnvelopeCase& c)
{
    const Vec3 m = c.shot.miss;
    c.missUp = m.x2;
    const double h = std::hypot(target.position.x1, target.position.x3);
    Vec3 side = h > 0 ? Vec3{-target.position.x3 / h, 0, target.position.x1 / h} : Vec3{0, 0, 1};
    if (dot(target.velocity, side) < 0)
        side = -1.0 * side;
    c.missAhead = dot(m, side);
}

// solve's shot: at a straight target its closest approach; at a turning
// one, which the round may pass by before the intercept, the miss at the
// flight time solve gave.
ClosestApproach solveShot(const EnvelopeOptions& o, const Gun& gun, const AimAngles& aim, const Target& target,
                          double flightTime)
{
    if (std::isnan(flightTime))
        return {NAN, {NAN, NAN, NAN}, NAN, false};
    if (!(o.turn > 0))
        return fire(gun, aim, target);
    const Vec3 round = fly(ballisticsOf(gun), gun.muzzleSpeed * aimDirection(aim), flightTime)
                           .back()
                           .position;
    const Vec3 miss = round - targetAt(target, flightTime).position;
    return {flightTime, miss, norm(miss), false};
}

void measure(const EnvelopeOptions& o, ModuleHost& host, EnvelopeCase& c)
{
    const Gun gun{o.drag, o.muzzleSpeed, o.round ? &*o.round : nullptr};
    const Target target = targetOf(o, c);
    c.quessar = host.calcAzAndEl(target, gun);
    c.shot = fire(gun, c.quessar, target);
    splitMiss(target, c);
    // solve asked with --solve-k's constant k, where given, judged against
    // the round.
    const Gun asked = std::isnan(o.solveK) ? gun : Gun{o.solveK, o.muzzleSpeed, nullptr};
    c.solved = host.solve(target, asked, true, c.solvedTime);
    c.solvedShot = solveShot(o, gun, c.solved, target, c.solvedTime);
    c.straightSolved = c.solved, c.straightSolvedTime = c.solvedTime, c.straightSolvedShot = c.solvedShot;
    if (o.turn > 0) {
        c.straightSolved = host.solve(target, asked, false, c.straightSolvedTime);
        c.straightSolvedShot = solveShot(o, gun, c.straightSolved, target, c.straightSolvedTime);
    }
    // The truth to a tenth of a millimetre, so that the angle between the
    // aims is the module's error however near its shot passes.
    c.truth = {NAN, NAN};
    c.errorMrad = NAN;
    if (const auto truth = earliestTrueSolution(gun, target, {}, 1e-4)) {
        c.truth = truth->aim;
        c.errorMrad = angleBetween(c.quessar, c.truth) * 1000;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A gnuplot that is missing or fails closes the pipe early: the write
    // into it then fails and the figure is reported as not drawn, instead
    // of the signal ending the tool before it removes its partial files.
    std::signal(SIGPIPE, SIG_IGN);
    const EnvelopeOptions o = parseEnvelopeOptions(argc, argv);
    // The folder is made at once, so that one that cannot be made fails
    // before the run; where the run then fails or is interrupted, a folder
    // it made is not left behind empty.
    static std::string madeFolder;
    std::error_code made;
    if (!std::filesystem::exists(o.out, made))
        madeFolder = o.out;
    std::filesystem::create_directories(o.out, made);
    if (made)
        runtimeFailure(envelopeCommand, "cannot make " + o.out + ": " + made.message());
    std::atexit([] {
        std::error_code ignored;
        if (!madeFolder.empty() && std::filesystem::is_empty(madeFolder, ignored))
            std::filesystem::remove(madeFolder, ignored);
    });
    removeTemporariesOnSignals(madeFolder);
    // Files that cannot be written fail the run before it starts.
    checkEnvelopeFilesWritable(o);

    std::vector<EnvelopeCase> cases = envelopeGrid(o);
    const unsigned jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // One Lua state a thread; the first sets the modules' shared sights.
    std::vector<std::unique_ptr<ModuleHost>> hosts;
    for (unsigned j = 0; j < jobs; ++j)
        hosts.push_back(std::make_unique<ModuleHost>(o.quessar, o.firingSolution, j == 0, o.round ? &*o.round : nullptr));
    std::atomic<std::size_t> next{0}, done{0};
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j)
        workers.emplace_back([&, j] {
            for (std::size_t i; (i = next++) < cases.size(); ++done)
                measure(o, *hosts[j], cases[i]);
        });
    // Progress on standard error, where it is a terminal.
    if (isatty(STDERR_FILENO)) {
        while (done < cases.size()) {
            std::fprintf(stderr, "\r%s: %zu of %zu cases", envelopeCommand, done.load(), cases.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        std::fprintf(stderr, "\r%s: %zu of %zu cases\n", envelopeCommand, cases.size(), cases.size());
    }
    for (std::thread& w : workers)
        w.join();
    hosts.clear();

    printEnvelope(o, cases);
    finishStandardOutput(envelopeCommand);
    writeEnvelopeFiles(o, cases);
    return 0;
}
