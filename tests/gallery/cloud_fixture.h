#pragma once

// The gallery's one account, so every cloud picture tells the same story.
//
// Chidi Obi (@chidi_learns), a medical student, is signed in on his study desk
// at the gallery's now, Monday 14 December 2026, 09:30 UTC. His class "SS3 Maths",
// taught by Ada Eze (@ada_studies, the creator whose presets he follows), is in
// its live room "Maths revision" since 09:05; he planned "Chemistry with Bo" for
// 13:00 today, and more rooms stand later in the week. He owns the class group
// (three people ask to join) and a new "Robotics team", and is in "Med school
// year 1" and "Anatomy flashcards". His people feed holds Ada's "Exam sprint" (liked), Bo's "Deep
// reading" and a lab block; his devices are the desk, his phone and the browser extension; his task
// titles are locked, his checklist app is linked, and his calendar feed is on with one calendar
// connected.
//
// `signInFixture` binds the maker's API in memory answering from this story and
// the account; `signOutFixture` binds the same API with nobody signed in. Shots
// that show one object (a room, a group, a sheet's subject) take it from here too.

#include "gallery_registry.h"

#include "cloud/account.h"
#include "cloud/rooms.h"
#include "cloud/task_apps.h"
#include "cloud/task_lock.h"
#include "engine/json.h"

#include <QCoroTask>

namespace gallery {

using quill::Json;

// How the in-memory API departs from the story for a shot of a failure.
struct FixtureOptions {
    // The answer to every request for one room ("/rooms/{code}"): 200 answers
    // the live room; 404 is a room the user is not in yet; anything else one that
    // did not open.
    int roomStatus = 200;
    // The group code of a link names no group.
    bool groupMissing = false;
    // The calendar feed is off and no calendar is connected.
    bool calendarOff = false;
    // The age band the account's user record holds.
    const char* ageBand = "18-plus";
};

quill::cloud::Account fixtureAccount();

// Signed in as Chidi, with the API in memory answering from the story.
void signInFixture(GalleryEnv& env, FixtureOptions options = {});
// Signed out, with the same API in memory (answering public pages only).
void signOutFixture(GalleryEnv& env, FixtureOptions options = {});
// A build without an account server: the API has no base address, nobody is signed in.
void noServerFixture(GalleryEnv& env);
// signInFixture or signOutFixture.
void fixture(GalleryEnv& env, bool signedIn, FixtureOptions options = {});

// The live room "Maths revision" as its screen shows it: five members, four here,
// Ada its owner, started 25 minutes before now, on the "Study block" preset.
// `planned` makes it the waiting room "Chemistry with Bo" of Chidi's own,
// starting at 13:00.
Json roomJson(const GalleryEnv& env, bool planned = false);
quill::cloud::Room room(const GalleryEnv& env, bool planned = false);
inline constexpr const char* kLiveRoomCode = "QRMS7K2P";
inline constexpr const char* kPlannedRoomCode = "QRMS3XYZ";

// The week of rooms of the together tab's calendar (live, later today, later in
// the week); index 2 is a public room Chidi is not going to.
Json weekOfRooms(const GalleryEnv& env);

// The groups Chidi owns: the class with its requests, and the new team.
Json ownedClass();
Json ownedTeam();
inline constexpr const char* kClassName = "SS3 Maths";

// The task lock, its key on this device, and the task apps (the linked one points
// at the stored preset `presetId`), each as of the story.
quill::cloud::TaskLockState taskLockState(bool locked, bool keyHere);
quill::cloud::TaskAppsState taskAppsState(const GalleryEnv& env, bool locked,
                                          const std::string& presetId);

// Binds the task lock and task apps to the story (they also hold what this device
// keeps, so they are not answered by the API in memory).
void bindTaskLock(GalleryEnv& env, bool locked, bool keyHere);
void bindTaskApps(GalleryEnv& env, bool locked, const std::string& presetId);

// An ISO 8601 time `secondsAgo` before the gallery's now.
std::string isoAgo(const GalleryEnv& env, double secondsAgo);

}  // namespace gallery
