/**
 * The GPU layer's last picture, kept in a texture so that a view panned by
 * whole pixels is shown by moving it and drawing only the strips it
 * uncovers: software WebGL spends most of a frame filling pixels, and a
 * mesh drawn one whole pixel further is the same picture moved by that
 * pixel. Anything else (a first picture, a zoom, a resize) draws the whole
 * stage afresh.
 */
import type { Application, Container, RenderTexture, Sprite } from 'pixi.js';
import { disjointStrips, wholePixelShift, type SceneCamera } from './scene-cache';

type PixiModule = typeof import('pixi.js');

const CLEAR: [number, number, number, number] = [0, 0, 0, 0];

export class KeptPicture {
  private front: RenderTexture | null = null;
  private back: RenderTexture | null = null;
  private strips: RenderTexture[] = [];
  private camera: SceneCamera | null = null;
  private readonly shown: Sprite;
  private readonly display: Container;
  private readonly composer: Container;
  private readonly moved: Sprite;
  private readonly pieces: Sprite[];

  constructor(
    private readonly pixi: PixiModule,
    private readonly app: Application,
  ) {
    this.shown = new pixi.Sprite();
    this.display = new pixi.Container();
    this.display.addChild(this.shown);
    this.moved = new pixi.Sprite();
    this.pieces = [new pixi.Sprite(), new pixi.Sprite()];
    this.composer = new pixi.Container();
    this.composer.addChild(this.moved, ...this.pieces);
  }

  /** The next picture is drawn afresh: what is kept no longer matches the stage. */
  forget(): void {
    this.camera = null;
  }

  /** Puts the stage, seen through `camera`, on the layer's canvas of width × height. */
  show(stage: Container, camera: SceneCamera, width: number, height: number): void {
    const last = this.camera;
    const resized = !this.front || this.front.width !== width || this.front.height !== height;
    this.front = this.sized(this.front, width, height);
    this.camera = { offsetX: camera.offsetX, offsetY: camera.offsetY, zoom: camera.zoom };
    const shift = last && !resized ? wholePixelShift(last, camera) : null;
    const moved = shift !== null && (shift.dx !== 0 || shift.dy !== 0);
    if (shift && moved && Math.abs(shift.dx) < width && Math.abs(shift.dy) < height) {
      this.back = this.sized(this.back, width, height);
      this.shifted(stage, shift.dx, shift.dy, width, height);
    } else if (!shift || moved) {
      this.app.renderer.render({ container: stage, target: this.front, clear: true, clearColor: CLEAR });
    }
    this.shown.texture = this.front;
    this.app.renderer.render({ container: this.display, clear: true, clearColor: CLEAR });
  }

  /** The kept picture moved by (dx, dy) into the back texture, the uncovered strips drawn from the stage. */
  private shifted(stage: Container, dx: number, dy: number, width: number, height: number): void {
    const front = this.front!;
    const back = this.back!;
    const strips = disjointStrips(dx, dy, width, height);
    strips.forEach((strip, k) => {
      const piece = this.pieces[k]!;
      const texture = (this.strips[k] = this.sized(this.strips[k] ?? null, strip.width, strip.height));
      const offset = new this.pixi.Matrix().translate(-strip.x, -strip.y);
      this.app.renderer.render({
        container: stage,
        target: texture,
        clear: true,
        clearColor: CLEAR,
        transform: offset,
      });
      piece.texture = texture;
      piece.position.set(strip.x, strip.y);
      piece.visible = true;
    });
    for (let k = strips.length; k < this.pieces.length; k++) this.pieces[k]!.visible = false;
    this.moved.texture = front;
    this.moved.position.set(dx, dy);
    this.app.renderer.render({ container: this.composer, target: back, clear: true, clearColor: CLEAR });
    this.back = front;
    this.front = back;
  }

  /** A texture of the size asked for, the given one resized when it differs. */
  private sized(texture: RenderTexture | null, width: number, height: number): RenderTexture {
    if (texture && texture.width === width && texture.height === height) return texture;
    if (texture) return texture.resize(width, height);
    return this.pixi.RenderTexture.create({ width, height, antialias: true, scaleMode: 'nearest', dynamic: true });
  }
}
