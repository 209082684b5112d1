#pragma once
// Hooks the server grid of a main window up once its controls exist: mouse presses in the grid
// reach StringGridServerMouseDown. Called while the window is being constructed.
namespace tarvik {

class TF_Uploader;

void ServerGitterAnschliessen(TF_Uploader* fenster);

} // namespace tarvik
