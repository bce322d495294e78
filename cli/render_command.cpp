// korvex-cli render: a cut file drawn as Draw shows it, into a PNG file.
#include "cli/commands.h"

#include "cli/command_options.h"
#include "cli/command_support.h"
#include "files/cut_file.h"
#include "model/error.h"
#include "model/failure.h"
#include "model/number_text.h"
#include "model/view_settings.h"
#include "view/auto_scale.h"
#include "view/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace korvex::cli {

namespace {

// Draws a cut file's toolpath into a PNG of the fixed image size. parseRender keeps the view
// settings as texts, and under --autoscale runRender replaces the scale and the two offsets with
// fitted texts. All five then go through one applySettingsTexts call, so typed and fitted values
// are converted in the same way. The resulting settings are printed before the drawing starts, so
// they are shown even when it fails.
struct RenderArgs {
    std::string cutPath;
    std::string outPath;
    // The view settings as texts, each the settings field's own default unless given.
    std::string scale{korvex::SettingsTexts{}.Scale};
    std::string offsetX{korvex::SettingsTexts{}.OffsetX};
    std::string offsetY{korvex::SettingsTexts{}.OffsetY};
    std::string xdOffset{korvex::SettingsTexts{}.XDOffset};
    std::string ydOffset{korvex::SettingsTexts{}.YDOffset};
    bool autoscale = false;
};

RenderArgs parseRender(CommandArgs args) {
    RenderArgs a;
    CommandOptions options(commandNamed("render"));
    const CLI::Option* out = options.value("-o", a.outPath);
    // The scale and the two offsets are what --autoscale fits.
    const std::array<const CLI::Option*, 3> view{options.value("--scale", a.scale),
                                                 options.value("--offset-x", a.offsetX),
                                                 options.value("--offset-y", a.offsetY)};
    options.value("--xd-offset", a.xdOffset);
    options.value("--yd-offset", a.ydOffset);
    options.flag("--autoscale", a.autoscale);
    options.parse(args);
    options.rejectUnknown();
    if (options.files().size() != 1)
        throw UsageError{"render takes one cut file"};
    if (out->count() == 0)
        throw UsageError{"render needs -o OUT.png"};
    // Counts are tested and not values, so typing the default scale still clashes with
    // --autoscale. The XD and YD offsets are not in this array and can be combined with it.
    const bool explicitView =
        std::any_of(view.begin(), view.end(), [](const CLI::Option* o) { return o->count() > 0; });
    if (a.autoscale && explicitView)
        throw UsageError{"--autoscale chooses the scale and offsets itself"};
    a.cutPath = options.files()[0];
    return a;
}

} // namespace

int runRender(CommandArgs argv) {
    RenderArgs args = parseRender(argv);
    korvex::TVertexArray toolpath;
    onFile(args.cutPath, [&] { korvex::readCutFile(args.cutPath, toolpath); });
    // The fit needs the toolpath, so it runs after the file is read, and before the texts are
    // converted so that its results take effect.
    if (args.autoscale) {
        korvex::AutoScaleTexts fitted;
        // A fault lies in the extent of the whole file; an empty one has nothing to name.
        if (const auto failure = korvex::failureOf([&] {
                fitted =
                    korvex::autoScaleTexts(toolpath, korvex::kImageWidth, korvex::kImageHeight);
            }))
            throw Error(korvex::Place{.file = toolpath.empty() ? "" : args.cutPath}, *failure);
        // Reached only when the fit succeeded, since a failure has thrown above; the three texts
        // are therefore replaced together or not at all.
        args.scale = std::move(fitted.scale);
        args.offsetX = std::move(fitted.offsetX);
        args.offsetY = std::move(fitted.offsetY);
    }
    korvex::SettingsTexts texts;
    texts.Scale = args.scale;
    texts.OffsetX = args.offsetX;
    texts.OffsetY = args.offsetY;
    texts.XDOffset = args.xdOffset;
    texts.YDOffset = args.ydOffset;
    korvex::ViewSettings settings;
    korvex::applySettingsTexts(texts, settings);
    using korvex::numberText;
    printOut("Scale: " + numberText(settings.Scale) + " OffsetX: " + numberText(settings.OffsetX) +
             " OffsetY: " + numberText(settings.OffsetY) + " XDOffset: " +
             numberText(settings.XDOffset) + " YDOffset: " + numberText(settings.YDOffset));
    // Pushes the settings line out ahead of the checks and the drawing, so it comes before any
    // error they raise.
    flushOut();
    // The scale is tested after conversion, so infinity and NaN are caught here whichever text
    // they came from, with the settings line already printed.
    if (!std::isfinite(settings.Scale))
        throw Error("--scale: must be a finite number, not " + numberText(settings.Scale));
    korvex::Raster raster(korvex::kImageWidth, korvex::kImageHeight);
    // A step that maps to no pixel: the file and the step, then the window's own message.
    if (const auto failure =
            korvex::failureOf([&] { korvex::drawToolpath(raster, toolpath, settings); })) {
        korvex::Place place{.file = args.cutPath};
        // The search uses the same toolpath, settings and height as the drawing that failed. When
        // it finds no step, the error names the file alone.
        if (const auto step = korvex::unmappedStep(toolpath, settings, raster.height()))
            place.step = static_cast<std::int64_t>(*step);
        throw Error(std::move(place), *failure);
    }
    // Reached only after the whole toolpath was drawn, so a failed drawing never gets as far as
    // writing a PNG.
    onFile(args.outPath, [&] { writePng(args.outPath, raster); });
    return 0;
}

} // namespace korvex::cli
