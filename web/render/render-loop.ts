/**
 * The main canvas' redraw: one frame per animation frame for the life of the
 * page. A frame that throws is reported (once) and the loop goes on, so a
 * fault in one drawing never leaves the canvas frozen.
 */

export interface FrameSource {
  renderFrame(): void;
  reportFailure(error: unknown): void;
}

export type FrameScheduler = (callback: () => void) => void;

const animationFrames: FrameScheduler = (callback) => {
  requestAnimationFrame(() => callback());
};

export function startRenderLoop(frames: FrameSource, schedule: FrameScheduler = animationFrames): void {
  const tick = (): void => {
    try {
      frames.renderFrame();
    } catch (error) {
      frames.reportFailure(error);
    }
    schedule(tick);
  };
  schedule(tick);
}
