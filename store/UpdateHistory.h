#pragma once

#include "platform/net/Transfer.h"

#include <ctime>
#include <string>

// What the program keeps of its web updates, in the working folder: the
// catalogue each update replaced (systems.dat.previous and
// planets.dat.previous, one generation), which an undo swaps with the
// catalogue in use, and the validators of the answers the catalogue files
// hold (update-state.conf), so that an unchanged answer is not sent again.

inline constexpr char kSystemsFile[] = "systems.dat";
inline constexpr char kPlanetsFile[] = "planets.dat";
inline constexpr char kPreviousSystemsFile[] = "systems.dat.previous";
inline constexpr char kPreviousPlanetsFile[] = "planets.dat.previous";
inline constexpr char kUpdateStateFile[] = "update-state.conf";
// Says that an undo is under way, until both files are swapped.
inline constexpr char kUndoJournalFile[] = "update-undo.journal";

// The validators saved with a catalogue's file ("systems" or "planets").
Validators SavedValidators(const char* catalogue);
// Remembers them, durably; empty ones are forgotten.
bool SaveValidators(const char* catalogue, const Validators& validators, std::string* reason = nullptr);
// Forgets what either catalogue's answer was: the next update asks for both.
bool ForgetValidators(std::string* reason = nullptr);

// Both files of the replaced catalogue are there.
bool HasPreviousCatalogue();
// Keeps both catalogue files as they are now as the replaced catalogue.
bool KeepPreviousCatalogue(std::string* reason = nullptr);
// Swaps the catalogue files with the replaced ones, both or neither.
bool SwapWithPreviousCatalogue(std::string* reason = nullptr);
// Completes an undo that a kill interrupted; run before the files are read.
void FinishInterruptedUndo();
// Removes what killed saves of these files left behind before takenAt,
// when the working folder was locked (see RemoveLeftovers).
void RemoveUpdateLeftovers(const timespec& takenAt);
