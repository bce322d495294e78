// The work at hand that the windows share: the toolpath, where it came from, the job it was
// planned from, the job last loaded as edited and the XG axis position, each change told once to
// whoever watches.
#pragma once

#include "job/job.h"
#include "job/job_plan.h"
#include "model/vertex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex {

// Where the toolpath came from. A command that changes it in place (.pcut process, Translate, XD
// DXF) keeps its origin: the program written from it still names that file.
struct ToolpathOrigin {
    enum class Kind { None, CutFile, Import, Job, Program };
    Kind kind = Kind::None;
    std::string file;       // a cut file's, a job's or a program's name without its folder
    Side side = Side::Both; // a job's: the side whose program was planned, Both for the whole job
    // A program's: whether its heat was on over each step, which the 3D view draws apart and a
    // program written from it keeps. A change to the toolpath drops it.
    std::vector<bool> heatOn = {};
    // An import's speed and where it is measured ("2 mm/s at XG"), which a program written from
    // it names; empty where the toolpath's times came with it.
    std::string speed = {};

    bool operator==(const ToolpathOrigin&) const = default;
};

// The job as the job dialog's fields stood when it was loaded: the whole job, whichever side was
// planned from it.
struct EditedJob {
    Job job;
    std::string path;     // the file it was read from or last saved to; empty for none
    bool unsaved = false; // it has changes that file does not hold
};

enum class WorkChange {
    Toolpath,   // replaced, loaded or changed in place, with its origin and job
    XgAxisText, // the XG axis position as typed
    EditedJob,  // another job loaded as edited, or that job saved
};

class WorkDocument {
  public:
    using Observer = std::function<void(WorkChange)>;
    // Kept by the watcher: dropping it ends the watch. It does not refer to the document, so
    // either may go first.
    using Watch = std::shared_ptr<const Observer>;

    const TVertexArray& toolpath() const { return toolpath_; }
    // The toolpath itself, for the main form's own steps and fields; a change made through it
    // is told by edited() or not at all.
    TVertexArray& toolpath() { return toolpath_; }
    const ToolpathOrigin& origin() const { return origin_; }
    // The name a program written from the toolpath gives as its source: the file it came from,
    // empty when none (an import, a job not saved).
    const std::string& sourceName() const { return origin_.file; }
    // The job the toolpath was planned from, while the toolpath is that plan's: none after a
    // cut file, an import or a command that changed the toolpath.
    const std::optional<PlannedJob>& job() const { return job_; }
    // The job last loaded from the job dialog, until another is: a toolpath changed or replaced
    // since keeps it, so that its unsaved changes are never dropped unasked.
    const std::optional<EditedJob>& editedJob() const { return editedJob_; }
    // The XG axis position as the operator typed it, read as a number by whoever needs it.
    const std::string& xgAxisText() const { return xgAxisText_; }
    // Counts the changes told so far, for a watcher that looks only now and then.
    std::uint64_t version() const { return version_; }

    // A new toolpath from a cut file or an import: the job goes.
    void replace(TVertexArray toolpath, ToolpathOrigin origin);
    // A job's Load: its plan's toolpath, the job kept beside it.
    void load(PlannedJob job, ToolpathOrigin origin);
    // Runs `change` on the toolpath; when it returns, the toolpath is no longer a job's plan and
    // the change is told. A change that throws is told nothing: the steps the window runs leave
    // the toolpath as it was when they fail.
    template <class Change> void edit(Change&& change) {
        change(toolpath_);
        edited();
    }
    // The toolpath was changed in place through toolpath().
    void edited();
    void setXgAxisText(std::string text);
    void setEditedJob(EditedJob job);
    // The edited job was written to `path`: that file holds it now.
    void editedJobSaved(std::string path);

    // `observer` hears every change from now on, until the returned watch is dropped.
    // Watching changes nothing in the document, so a reader may watch too.
    [[nodiscard]] Watch watch(Observer observer) const;

  private:
    void tell(WorkChange change);

    TVertexArray toolpath_;
    ToolpathOrigin origin_;
    std::optional<PlannedJob> job_;
    std::optional<EditedJob> editedJob_;
    std::string xgAxisText_;
    std::uint64_t version_ = 0;
    mutable std::vector<std::weak_ptr<const Observer>> observers_;
};

} // namespace korvex
