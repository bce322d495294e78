// The work at hand: its changes and who hears of them.
#include "document/work_document.h"

#include <algorithm>
#include <cassert>

namespace korvex {

void WorkDocument::replace(TVertexArray toolpath, ToolpathOrigin origin) {
    toolpath_ = std::move(toolpath);
    origin_ = std::move(origin);
    job_.reset();
    tell(WorkChange::Toolpath);
}

void WorkDocument::load(PlannedJob job, ToolpathOrigin origin) {
    toolpath_ = job.plan.toolpath;
    origin_ = std::move(origin);
    job_ = std::move(job);
    tell(WorkChange::Toolpath);
}

void WorkDocument::edited() {
    job_.reset();
    // A program's heat belongs to its own steps: a changed toolpath is cut as Korvex cuts one.
    origin_.heatOn.clear();
    tell(WorkChange::Toolpath);
}

void WorkDocument::setXgAxisText(std::string text) {
    xgAxisText_ = std::move(text);
    tell(WorkChange::XgAxisText);
}

void WorkDocument::setEditedJob(EditedJob job) {
    editedJob_ = std::move(job);
    tell(WorkChange::EditedJob);
}

void WorkDocument::editedJobSaved(std::string path) {
    assert(editedJob_ && "a job saved that was never loaded");
    editedJob_->path = std::move(path);
    editedJob_->unsaved = false;
    tell(WorkChange::EditedJob);
}

WorkDocument::Watch WorkDocument::watch(Observer observer) const {
    auto kept = std::make_shared<const Observer>(std::move(observer));
    std::erase_if(observers_, [](const auto& o) { return o.expired(); });
    observers_.push_back(kept);
    return kept;
}

void WorkDocument::tell(WorkChange change) {
    ++version_;
    // A copy: an observer may start or end a watch while it hears.
    const std::vector<std::weak_ptr<const Observer>> now = observers_;
    for (const auto& weak : now)
        if (const auto observer = weak.lock())
            (*observer)(change);
}

} // namespace korvex
