// korvex-cli render3d: a cut file or a planned job drawn in 3D into a PNG file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "job/job_file.h"
#include "job/job_plan.h"
#include "job/job_scene.h"
#include "model/number_text.h"
#include "view/camera.h"
#include "view/draw.h"
#include "view/draw3d.h"
#include "view/scene3d.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace korvex::cli {

namespace {

// Draws a cut file or a job in 3D into a PNG. parseRender3d turns the command line into a
// Render3dArgs, and runRender3d builds the scene from it in one of two ways: a .toml path is read
// as a job and planned, and any other path is read as a cut file's toolpath. Both ways end in the
// same raster, camera and PNG steps. --side belongs to jobs and --g-tower to cut files, so each is
// refused on the other way, once the input path has been looked at.
struct Render3dArgs {
    std::string inPath;
    std::string outPath;
    korvex::Camera camera = korvex::standardView(korvex::StandardView::Iso);
    int width = korvex::kImageWidth;
    int height = korvex::kImageHeight;
    // Empty unless --g-tower was given, so that runRender3d can refuse it for a job even when it
    // equals the default.
    std::optional<double> gTower;
    std::optional<korvex::Side> side;
};

// The largest side render3d draws: a picture of 16384 x 16384 is already a gigabyte.
constexpr int kMaxPictureSide = 16384;

// "WxH", both whole numbers from 1 to kMaxPictureSide.
std::optional<std::pair<int, int>> pictureSize(std::string_view text) {
    // The first x splits the text, so "800x600x2" leaves "600x2" as the second part, which side()
    // refuses.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    auto side = [](std::string_view part) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character that is no digit without reporting an error, so
        // the end is compared as well. A number too large for an int shows up in ec, and 0 or
        // 16385 fails the range.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 1 ||
            value > kMaxPictureSide)
            return std::nullopt;
        return value;
    };
    const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return std::pair{*w, *h};
}

Render3dArgs parseRender3d(CommandArgs args) {
    Render3dArgs a;
    std::string view = "iso", azimuth, elevation, size, gTower, side;
    bool perspective = false;
    CommandOptions options(commandNamed("render3d"));
    const CLI::Option* out = options.value("-o", a.outPath);
    options.value("--view", view);
    const CLI::Option* azimuthGiven = options.value("--azimuth", azimuth);
    const CLI::Option* elevationGiven = options.value("--elevation", elevation);
    const CLI::Option* sizeGiven = options.value("--size", size);
    const CLI::Option* gTowerGiven = options.value("--g-tower", gTower);
    const CLI::Option* sideGiven = options.value("--side", side);
    options.flag("--perspective", perspective);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"render3d takes one cut file or job file"};
    if (out->count() == 0)
        throw UsageError{"render3d needs -o OUT.png"};
    const auto standard = korvex::standardViewNamed(view);
    if (!standard)
        throw UsageError{"--view takes front, top, side or iso, not " + view};
    if (sizeGiven->count() > 0) {
        const auto wh = pictureSize(size);
        if (!wh)
            throw UsageError{"--size takes WxH, each from 1 to 16384 pixels, not " + size};
        a.width = wh->first;
        a.height = wh->second;
    }
    a.inPath = options.files()[0];
    // The whole camera is assigned here, so this has to come before the angles and the projection,
    // which it would overwrite. The named view's own angles then serve as the fallbacks for the
    // two options.
    a.camera = korvex::standardView(*standard);
    a.camera.azimuth = numberOption(azimuthGiven, azimuth, a.camera.azimuth);
    a.camera.elevation = numberOption(elevationGiven, elevation, a.camera.elevation);
    if (perspective)
        a.camera.projection = korvex::Projection::Perspective;
    if (gTowerGiven->count() > 0)
        a.gTower = korvex::readNumber(gTower);
    if (sideGiven->count() > 0) {
        if (side != "left" && side != "right")
            throw UsageError{"--side takes left or right, not " + side};
        a.side = side == "left" ? korvex::Side::Left : korvex::Side::Right;
    }
    return a;
}

} // namespace

int runRender3d(CommandArgs argv) {
    const Render3dArgs args = parseRender3d(argv);
    korvex::Scene3 scene;
    // The path's ending alone chooses the reader; the file's content plays no part in it.
    if (endsWith(args.inPath, ".toml")) {
        if (args.gTower)
            throw UsageError{"--g-tower is for a cut file: a job has its own towers"};
        korvex::Job job = korvex::readJob(args.inPath);
        // A side asked for comes first: the job is reduced to it whether or not the block holds
        // both sides, and the notice about the left side is not printed.
        if (args.side) {
            job = korvex::sideOfJob(job, *args.side);
        } else if (korvex::blockHoldsOneSide(job)) {
            // The whole job cannot be planned: its left program is the picture to show.
            job = korvex::sideOfJob(job, korvex::Side::Left);
            printOut("The block holds one side of the wing at a time: the left side is drawn; "
                     "--side right draws the other");
        }
        // The setup and the plan both come from the job as reduced above, so the scene's
        // surroundings match the program drawn in them.
        scene = korvex::jobScene(job.setup, korvex::planJob(job));
    } else {
        if (args.side)
            throw UsageError{"--side is for a job: a cut file is one program"};
        korvex::TVertexArray toolpath;
        onFile(args.inPath, [&] { korvex::readCutFile(args.inPath, toolpath); });
        // Without --g-tower the scene takes the gTower of a default JobSetup.
        scene = korvex::toolpathScene(toolpath, args.gTower.value_or(korvex::JobSetup{}.gTower));
    }
    korvex::Raster raster(args.width, args.height);
    korvex::drawScene(raster, scene, args.camera);
    // The output path is first used here, so an unreadable input or a failed plan leaves an
    // earlier picture there as it was.
    onFile(args.outPath, [&] { writePng(args.outPath, raster); });
    return 0;
}

} // namespace korvex::cli
