/**
 * The main canvas' redraw: a frame is drawn on the animation frame after
 * something it shows has changed, and no frame while nothing does, so an idle
 * window costs nothing (a software-drawn frame is dear on the desktop's web
 * view). Any number of requests before the frame make one frame. A frame that
 * throws is reported (once) and the next request draws again.
 */

export interface FrameSource {
  renderFrame(): void;
  reportFailure(error: unknown): void;
}

export type FrameScheduler = (callback: () => void) => void;

const animationFrames: FrameScheduler = (callback) => {
  requestAnimationFrame(() => callback());
};

export class RedrawLoop {
  private pending = false;

  constructor(
    private readonly frames: FrameSource,
    private readonly schedule: FrameScheduler = animationFrames,
  ) {}

  /** Asks for a frame; a request made while one is waiting joins it. */
  readonly request = (): void => {
    if (this.pending) return;
    this.pending = true;
    this.schedule(() => {
      // Cleared first: a change made while drawing asks for a frame of its own.
      this.pending = false;
      try {
        this.frames.renderFrame();
      } catch (error) {
        this.frames.reportFailure(error);
      }
    });
  };
}

/** The loop with its first frame asked for. */
export function startRenderLoop(frames: FrameSource, schedule?: FrameScheduler): RedrawLoop {
  const loop = new RedrawLoop(frames, schedule);
  loop.request();
  return loop;
}
